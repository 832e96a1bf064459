/*
 * Gives each player a name it holds alone, kept in one process-wide set. Load checks with a brief
 * acquire and release of SDL's audio that the subsystem can start, then records the name; Unload
 * and the destructor drop it. Each loader's lock is taken before the shared set's lock, in Load
 * and in Unload alike.
 */
#include "player/SDLLoader.h"

#include "media/FormatText.h"
#include "player/SDLAudio.h"

#include <cstdlib>
#include <set>

namespace {

// The names held by any loader of the process.
std::mutex HeldLock;
std::set<std::string> HeldNames;

std::string FullName(const std::string& APath, const std::string& AFile)
{
    if (APath.empty())
        return AFile;
    // Joins with one slash: "dir" and "lib" give "dir/lib", "dir/" and "lib" give "dir/lib"; an
    // empty path gives the file alone.
    const bool separated = APath.back() == '/' || (!AFile.empty() && AFile.front() == '/');
    return separated ? APath + AFile : APath + "/" + AFile;
}

} // namespace

TSDLLoader::~TSDLLoader()
{
    Unload();
}

bool TSDLLoader::Load(const std::string& APath, const std::string& AFile)
{
    const std::string name = FullName(APath, AFile);
    std::lock_guard guard(FLock);
    // Loading the name this loader already holds succeeds without a new check.
    if (!FLibFile.empty() && FLibFile == name)
        return true;
    std::lock_guard held(HeldLock);
    if (HeldNames.count(name)) {
        FLastErrMsg = FormatValues("%s alreay loaded in another instance.", name);
        return false;
    }
    // The previous name is dropped before the check, so a failed load leaves the loader holding
    // nothing.
    ReleaseHeld();
    std::string error;
    if (!AcquireSDLAudio({}, error)) {
        // SDL itself is linked: what fails here is the sound driver it was asked for.
        const char* driver = std::getenv("SDL_AUDIODRIVER");
        FLastErrMsg = FormatValues("The audio driver %s could not start: %s",
            driver && *driver ? driver : "(default)", error);
        return false;
    }
    // The hold is given back at once: when this was the only holder, the subsystem stops again
    // until a player starts.
    ReleaseSDLAudio();
    HeldNames.insert(name);
    FLibFile = name;
    return true;
}

bool TSDLLoader::Loaded() const
{
    std::lock_guard guard(FLock);
    return !FLibFile.empty();
}

void TSDLLoader::Unload()
{
    std::lock_guard guard(FLock);
    std::lock_guard held(HeldLock);
    ReleaseHeld();
}

// Callers hold both FLock and HeldLock.
void TSDLLoader::ReleaseHeld()
{
    if (FLibFile.empty())
        return;
    HeldNames.erase(FLibFile);
    FLibFile.clear();
}

std::string TSDLLoader::LastErrMsg() const
{
    std::lock_guard guard(FLock);
    return FLastErrMsg;
}

std::string TSDLLoader::NumberedName(int n)
{
    return "SDL_" + std::to_string(n);
}

std::string TSDLLoader::LibFile() const
{
    std::lock_guard guard(FLock);
    return FLibFile;
}
