/*
 * Loads the SDL library at run time and reaches its audio functions through pointers found with
 * dlsym. AcquireSDLAudio loads it on first use, puts the asked-for driver in the environment and
 * starts the audio subsystem, counting holders; ReleaseSDLAudio drops one and shuts the subsystem
 * down at zero. Loading, the count and opening and closing devices share SDLLock, while starting a
 * device, mixing and the text queries call SDL directly and rely on a hold already taken.
 */
#include "player/SDLAudio.h"

#include <SDL2/SDL.h>

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>

namespace {

constexpr const char* SDLLibrary = "libSDL2-2.0.so.0";

// The SDL functions the players call, found in the library once it is loaded.
struct TSDLFunctions {
    decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&SDL_GetError) GetError = nullptr;
    decltype(&SDL_GetCurrentAudioDriver) GetCurrentAudioDriver = nullptr;
    decltype(&SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
    decltype(&SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
    decltype(&SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
    decltype(&SDL_MixAudioFormat) MixAudioFormat = nullptr;
};

// Guards the count, the loading, the environment that SDL reads while it starts, and
// SDL's table of open devices.
std::mutex SDLLock;
int Holders = 0;
// Written once, under the lock, before the first hold is given; read by holders only.
TSDLFunctions SDL;

template <typename T> bool Find(void* AHandle, const char* AName, T& AFunction)
{
    // A missing symbol leaves the pointer null and stops the loading.
    AFunction = reinterpret_cast<T>(dlsym(AHandle, AName));
    return AFunction != nullptr;
}

// The library stays loaded for the rest of the process: SDL keeps threads and state
// that would not survive its unloading.
bool LoadSDL(std::string& AError)
{
    // MixAudioFormat is the last pointer found, and the table is stored only when all are found,
    // so a set pointer means a complete table.
    if (SDL.MixAudioFormat)
        return true;
    // RTLD_NODELETE keeps the library mapped even if the handle were closed.
    void* handle = dlopen(SDLLibrary, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        AError = std::string(SDLLibrary) + " cannot be loaded: " + dlerror();
        return false;
    }
    TSDLFunctions found;
    if (!Find(handle, "SDL_InitSubSystem", found.InitSubSystem)
        || !Find(handle, "SDL_QuitSubSystem", found.QuitSubSystem)
        || !Find(handle, "SDL_GetError", found.GetError)
        || !Find(handle, "SDL_GetCurrentAudioDriver", found.GetCurrentAudioDriver)
        || !Find(handle, "SDL_OpenAudioDevice", found.OpenAudioDevice)
        || !Find(handle, "SDL_CloseAudioDevice", found.CloseAudioDevice)
        || !Find(handle, "SDL_PauseAudioDevice", found.PauseAudioDevice)
        || !Find(handle, "SDL_MixAudioFormat", found.MixAudioFormat)) {
        AError = std::string(SDLLibrary) + " lacks a function the player needs";
        return false;
    }
    SDL = found;
    return true;
}

} // namespace

bool AcquireSDLAudio(const std::string& ADriver, std::string& AError)
{
    std::lock_guard guard(SDLLock);
    if (Holders == 0) {
        if (!LoadSDL(AError))
            return false;
        // SDL reads SDL_AUDIODRIVER when the subsystem starts, so it is set just before; an empty
        // name leaves the environment as it is.
        if (!ADriver.empty())
            setenv("SDL_AUDIODRIVER", ADriver.c_str(), 1);
        // A failed start keeps the library loaded and the count at zero, so the next call tries
        // again.
        if (SDL.InitSubSystem(SDL_INIT_AUDIO) != 0) {
            AError = SDL.GetError();
            return false;
        }
    } else if (const char* current = SDL.GetCurrentAudioDriver();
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
    // A release without a hold does nothing, so the count never goes below zero.
    if (Holders > 0 && --Holders == 0)
        SDL.QuitSubSystem(SDL_INIT_AUDIO);
}

SDL_AudioDeviceID OpenSDLAudioDevice(
    const char* ADevice, const SDL_AudioSpec& AWanted, SDL_AudioSpec& AGranted, int AAllowedChanges)
{
    std::lock_guard guard(SDLLock);
    return SDL.OpenAudioDevice(ADevice, 0, &AWanted, &AGranted, AAllowedChanges);
}

void CloseSDLAudioDevice(SDL_AudioDeviceID ADevice)
{
    std::lock_guard guard(SDLLock);
    SDL.CloseAudioDevice(ADevice);
}

void StartSDLAudioDevice(SDL_AudioDeviceID ADevice)
{
    // A pause value of 0 starts the device calling back for sound.
    SDL.PauseAudioDevice(ADevice, 0);
}

void MixSDLAudio(uint8_t* AStream, const uint8_t* ASource, uint32_t ABytes, int AVolume)
{
    SDL.MixAudioFormat(AStream, ASource, AUDIO_S16SYS, ABytes, AVolume);
}

std::string SDLError()
{
    // Safe to call before loading: it gives a fixed text instead.
    return SDL.GetError ? SDL.GetError() : "SDL is not loaded";
}

std::string SDLAudioDriver()
{
    const char* driver = SDL.GetCurrentAudioDriver ? SDL.GetCurrentAudioDriver() : nullptr;
    return driver ? driver : "none";
}
