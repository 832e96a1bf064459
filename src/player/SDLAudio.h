#pragma once
// SDL is loaded when the first player starts its sound, not with the program, so that a
// program that never plays (the command line's other commands) does not pay for SDL
// and the sound and display libraries it brings. Its audio subsystem is started once
// for the process and counted: every holder (a loader's check, a playing player) adds
// one, and the last one to leave shuts it down. SDL picks its driver when the subsystem
// starts, so a player that asks for a particular driver can only get it while no other
// player holds SDL with another one.

#include <SDL2/SDL_audio.h>

#include <string>

// Loads SDL if it is not yet and starts (or joins) its audio subsystem with the driver
// named (empty: SDL's choice). False with the reason in AError.
bool AcquireSDLAudio(const std::string& ADriver, std::string& AError);
void ReleaseSDLAudio();

// The calls below need a hold on SDL's audio.

// SDL numbers devices opened from two threads at once alike, so that closing one
// closes the other: players open and close their devices one at a time.
SDL_AudioDeviceID OpenSDLAudioDevice(const char* ADevice, const SDL_AudioSpec& AWanted,
    SDL_AudioSpec& AGranted, int AAllowedChanges);
void CloseSDLAudioDevice(SDL_AudioDeviceID ADevice);
void StartSDLAudioDevice(SDL_AudioDeviceID ADevice);
// Mixes 16-bit native-order samples into AStream at AVolume (0 to SDL_MIX_MAXVOLUME).
void MixSDLAudio(uint8_t* AStream, const uint8_t* ASource, uint32_t ABytes, int AVolume);
// SDL's text for its last failure on this thread, and the driver in use.
std::string SDLError();
std::string SDLAudioDriver();
