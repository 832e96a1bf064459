#include "media/FFLoader.h"

#include "media/AuException.h"
#include "media/FFLogger.h"
#include "media/FormatText.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/version_major.h>
#include <libavfilter/version_major.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <dlfcn.h>

#include <stdexcept>
#include <utility>

namespace {

// The libraries that no code calls directly (the device formats and the filters)
// are not linked: each pulls in about a hundred more shared libraries that every
// start of a program would pay for. They are opened when a set needs them and stay
// mapped, since the registered devices live on inside libavformat.
struct TOnDemand {
    const char* VersionSymbol;
    const char* RegisterSymbol; // nullptr: nothing to register
};

struct TLibraryItem {
    TLibrary Lib;
    const char* Name;
    int Version; // the major version the program was built with
    unsigned (*RunTimeVersion)(); // the linked library's own report; none otherwise
    const TOnDemand* OnDemand; // how to open a library that is not linked
    void (*Fixup)(); // registration after the first load of a linked library
    void (*Unfix)();
};

void Nothing()
{
}
void StartNetwork()
{
    avformat_network_init();
}
void StopNetwork()
{
    avformat_network_deinit();
}

const TOnDemand DeviceLibrary { "avdevice_version", "avdevice_register_all" };
const TOnDemand FilterLibrary { "avfilter_version", nullptr };

const TLibraryItem Libraries[] = {
    { avCodec, "avcodec", LIBAVCODEC_VERSION_MAJOR, avcodec_version, nullptr, Nothing, Nothing },
    { avDevice, "avdevice", LIBAVDEVICE_VERSION_MAJOR, nullptr, &DeviceLibrary, Nothing, Nothing },
    { avFilter, "avfilter", LIBAVFILTER_VERSION_MAJOR, nullptr, &FilterLibrary, Nothing, Nothing },
    { avFormat, "avformat", LIBAVFORMAT_VERSION_MAJOR, avformat_version, nullptr, StartNetwork,
        StopNetwork },
    { avUtil, "avutil", LIBAVUTIL_VERSION_MAJOR, avutil_version, nullptr, Nothing, Nothing },
    { swResample, "swresample", LIBSWRESAMPLE_VERSION_MAJOR, swresample_version, nullptr, Nothing,
        Nothing },
    { swScale, "swscale", LIBSWSCALE_VERSION_MAJOR, swscale_version, nullptr, Nothing, Nothing },
    { myUtil, "c", 6, nullptr, nullptr, Nothing, Nothing }, // always there
};

void RequireMembers(TLibraries ALibraries)
{
    if (ALibraries.Empty())
        throw std::logic_error("empty library set");
}

} // namespace

std::string LibraryFileName(TLibrary ALibrary)
{
    const TLibraryItem& row = Libraries[ALibrary];
    return FormatText("lib%s.so.%d", row.Name, row.Version);
}

const char* LibraryName(TLibrary ALibrary)
{
    return Libraries[ALibrary].Name;
}

TFFLoader& FFLoader()
{
    static TFFLoader loader;
    return loader;
}

TFFLoader::~TFFLoader()
{
    Unload(AllLibraries);
}

bool TFFLoader::Load(TLibrary ALibrary)
{
    std::lock_guard loading(FLoadLock);
    const TLibraryItem& row = Libraries[ALibrary];
    if (!FLoaded[ALibrary]) {
        if (row.OnDemand && !Open(ALibrary))
            return false;
        const int found = RunTimeVersion(ALibrary);
        if (found != row.Version) {
            SetLastErrMsg(FormatText("Load library %s error: %s", LibraryFileName(ALibrary).c_str(),
                FormatText("major version %d found, %d expected", found, row.Version).c_str()));
            Close(ALibrary);
            return false;
        }
        if (row.OnDemand && row.OnDemand->RegisterSymbol)
            reinterpret_cast<void (*)()>(Symbol(ALibrary, row.OnDemand->RegisterSymbol))();
        row.Fixup();
        FLoaded[ALibrary] = true;
    }
    RunHook(ALibrary);
    return true;
}

// Opens a library that is not linked and finds the entry points it needs.
bool TFFLoader::Open(TLibrary ALibrary)
{
    const TLibraryItem& row = Libraries[ALibrary];
    const std::string file = LibraryFileName(ALibrary);
    std::lock_guard guard(FLock);
    if (!FHandles[ALibrary])
        FHandles[ALibrary] = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!FHandles[ALibrary]) {
        FLastErrMsg = FormatText("Load library %s error: %s", file.c_str(), dlerror());
        return false;
    }
    for (const char* symbol : { row.OnDemand->VersionSymbol, row.OnDemand->RegisterSymbol }) {
        if (symbol && !dlsym(FHandles[ALibrary], symbol)) {
            FLastErrMsg
                = FormatText("Load function %s@%s error: %s", symbol, file.c_str(), dlerror());
            dlclose(std::exchange(FHandles[ALibrary], nullptr));
            return false;
        }
    }
    return true;
}

void* TFFLoader::Symbol(TLibrary ALibrary, const char* AName) const
{
    std::lock_guard guard(FLock);
    return FHandles[ALibrary] ? dlsym(FHandles[ALibrary], AName) : nullptr;
}

void TFFLoader::Close(TLibrary ALibrary)
{
    std::lock_guard guard(FLock);
    if (FHandles[ALibrary])
        dlclose(std::exchange(FHandles[ALibrary], nullptr));
}

bool TFFLoader::Load(TLibraries ALibraries)
{
    RequireMembers(ALibraries);
    for (int library = avCodec; library <= myUtil; ++library) {
        if (ALibraries.Contains(static_cast<TLibrary>(library))
            && !Load(static_cast<TLibrary>(library))) {
            Unload(ALibraries);
            return false;
        }
    }
    return true;
}

bool TFFLoader::Loaded(TLibrary ALibrary) const
{
    return FLoaded[ALibrary];
}

bool TFFLoader::Loaded(TLibraries ALibraries) const
{
    RequireMembers(ALibraries);
    for (int library = avCodec; library <= myUtil; ++library)
        if (ALibraries.Contains(static_cast<TLibrary>(library)) && !FLoaded[library])
            return false;
    return true;
}

void TFFLoader::CheckLibAV(TLibraries ALibraries) const
{
    for (int library = avCodec; library <= myUtil; ++library)
        if (ALibraries.Contains(static_cast<TLibrary>(library)) && !FLoaded[library])
            throw EAuException(FormatText("Library %s not loaded.", Libraries[library].Name));
}

void TFFLoader::Unload(TLibrary ALibrary)
{
    if (FLoaded[ALibrary].exchange(false))
        Libraries[ALibrary].Unfix();
    Close(ALibrary);
}

void TFFLoader::Unload(TLibraries ALibraries)
{
    RequireMembers(ALibraries);
    for (int library = avCodec; library <= myUtil; ++library)
        if (ALibraries.Contains(static_cast<TLibrary>(library)))
            Unload(static_cast<TLibrary>(library));
}

std::string TFFLoader::LastErrMsg() const
{
    std::lock_guard guard(FLock);
    return FLastErrMsg;
}

std::string TFFLoader::LibraryPath() const
{
    std::lock_guard guard(FLock);
    return FLibraryPath;
}

void TFFLoader::SetLibraryPath(const std::string& AValue)
{
    std::lock_guard guard(FLock);
    FLibraryPath = AValue;
}

void TFFLoader::SetRunTimeVersionForTest(TLibrary ALibrary, std::optional<int> AMajor)
{
    std::lock_guard guard(FLock);
    FTestVersion[ALibrary] = AMajor;
}

int TFFLoader::RunTimeVersion(TLibrary ALibrary) const
{
    {
        std::lock_guard guard(FLock);
        if (FTestVersion[ALibrary])
            return *FTestVersion[ALibrary];
    }
    const TLibraryItem& row = Libraries[ALibrary];
    unsigned (*report)() = row.OnDemand
        ? reinterpret_cast<unsigned (*)()>(Symbol(ALibrary, row.OnDemand->VersionSymbol))
        : row.RunTimeVersion;
    return report ? static_cast<int>(AV_VERSION_MAJOR(report())) : row.Version;
}

// The hooks run after every successful load, also of a library loaded before. The
// codec library's lock manager, an extra file protocol for non-ASCII names and a
// picture-rotating filter have no place in this generation of the libraries: they
// are thread-safe, take UTF-8 paths, and the filter served video only.
void TFFLoader::RunHook(TLibrary ALibrary)
{
    if (ALibrary == avUtil && FInstallLogger)
        GetLogger().InstallAVLogCallback();
}

void TFFLoader::SetLastErrMsg(std::string AText)
{
    std::lock_guard guard(FLock);
    FLastErrMsg = std::move(AText);
}
