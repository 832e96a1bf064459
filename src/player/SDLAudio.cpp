#include "player/SDLAudio.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <mutex>

namespace {

// Guards the count, the environment that SDL reads while it starts, and SDL's table
// of open devices.
std::mutex SDLLock;
int Holders = 0;

} // namespace

bool AcquireSDLAudio(const std::string& ADriver, std::string& AError)
{
    std::lock_guard guard(SDLLock);
    if (Holders == 0) {
        if (!ADriver.empty())
            setenv("SDL_AUDIODRIVER", ADriver.c_str(), 1);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            AError = SDL_GetError();
            return false;
        }
    } else if (const char* current = SDL_GetCurrentAudioDriver();
               !ADriver.empty() && current && ADriver != current) {
        AError = "the audio driver " + ADriver + " cannot start while " + current + " is in use";
        return false;
    }
    ++Holders;
    return true;
}

void ReleaseSDLAudio()
{
    std::lock_guard guard(SDLLock);
    if (Holders > 0 && --Holders == 0)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

SDL_AudioDeviceID OpenSDLAudioDevice(
    const char* ADevice, const SDL_AudioSpec& AWanted, SDL_AudioSpec& AGranted, int AAllowedChanges)
{
    std::lock_guard guard(SDLLock);
    return SDL_OpenAudioDevice(ADevice, 0, &AWanted, &AGranted, AAllowedChanges);
}

void CloseSDLAudioDevice(SDL_AudioDeviceID ADevice)
{
    std::lock_guard guard(SDLLock);
    SDL_CloseAudioDevice(ADevice);
}
