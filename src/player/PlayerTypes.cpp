/*
 * Maps the player's enumerations to text: the driver name SDL expects for each audio driver, and a
 * lowercase name for each play state.
 */
#include "player/PlayerTypes.h"

const char* AudioDriverName(TAudioDriver ADriver)
{
    switch (ADriver) {
    case adDefault:
        return "";
    case adDirectSound:
        return "directsound";
    case adWaveOut:
        return "winmm";
    case adPulseAudio:
        return "pulseaudio";
    case adPipeWire:
        return "pipewire";
    case adAlsa:
        return "alsa";
    case adDisk:
        return "disk";
    case adDummy:
        return "dummy";
    }
    // Reached only for a value outside the enumeration, which is treated like adDefault.
    return "";
}

const char* PlayStateName(TPlayState AState)
{
    // The names follow the enum's order, psPlay to psEnd, so AState indexes them directly.
    static const char* const names[] = { "play", "pause", "resume", "step", "stop", "end" };
    return names[AState];
}
