#pragma once
// A player's hold on SDL. SDL itself is linked; what a loader holds is a name under
// which its player owns its own sound device, and no two loaders may hold the same
// name at once. Loading checks that SDL's audio subsystem can start.

#include <mutex>
#include <string>

class TSDLLoader {
public:
    TSDLLoader() = default;
    ~TSDLLoader();
    TSDLLoader(const TSDLLoader&) = delete;
    TSDLLoader& operator=(const TSDLLoader&) = delete;

    bool Load(const std::string& APath, const std::string& AFile);
    bool Loaded() const;
    void Unload();
    std::string LastErrMsg() const;
    // The full name held; empty when none.
    std::string LibFile() const;
    // "SDL_" followed by n: the name of the n-th user's hold on SDL (the preview's
    // player uses 0, the trim window's its own number).
    static std::string NumberedName(int n);

private:
    void ReleaseHeld();

    mutable std::mutex FLock; // guards the fields below
    std::string FLibFile;
    std::string FLastErrMsg;
};
