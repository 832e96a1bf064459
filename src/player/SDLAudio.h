#pragma once
// SDL is linked into the program; its audio subsystem is started once for the
// process and counted: every holder (a loader's check, a playing player) adds one,
// and the last one to leave shuts it down. SDL picks its driver when the subsystem
// starts, so a player that asks for a particular driver can only get it while no
// other player holds SDL with another one.

#include <SDL2/SDL_audio.h>

#include <string>

// Starts (or joins) SDL's audio subsystem with the driver named (empty: SDL's
// choice). False with the reason in AError.
bool AcquireSDLAudio(const std::string& ADriver, std::string& AError);
void ReleaseSDLAudio();

// SDL numbers devices opened from two threads at once alike, so that closing one
// closes the other: players open and close their devices one at a time.
SDL_AudioDeviceID OpenSDLAudioDevice(const char* ADevice, const SDL_AudioSpec& AWanted,
    SDL_AudioSpec& AGranted, int AAllowedChanges);
void CloseSDLAudioDevice(SDL_AudioDeviceID ADevice);
