#include "media/TaggedFile.h"

#include <algorithm>

namespace {

constexpr long BlockSize = 1L << 20;

class TBlockFileStream final : public TagLib::FileStream {
public:
    using TagLib::FileStream::FileStream;

    void insert(
        const TagLib::ByteVector& AData, unsigned long AStart, unsigned long AReplace) override
    {
        if (AData.size() <= AReplace || readOnly() || !isOpen()) {
            TagLib::FileStream::insert(AData, AStart, AReplace);
            return;
        }
        const long shift = static_cast<long>(AData.size() - AReplace);
        const long from = static_cast<long>(AStart + AReplace);
        // What follows the replaced bytes moves up by `shift`, its last block first, so
        // that no block overwrites one that has not moved yet.
        for (long end = length(); end > from;) {
            const long begin = std::max(from, end - BlockSize);
            seek(begin);
            const TagLib::ByteVector block = readBlock(static_cast<unsigned long>(end - begin));
            if (static_cast<long>(block.size()) != end - begin)
                return; // a read error: never write a short block over good data
            seek(begin + shift);
            writeBlock(block);
            end = begin;
        }
        seek(static_cast<long>(AStart));
        writeBlock(AData);
    }
};

} // namespace

TTaggedFile::TTaggedFile(const std::string& AFileName, bool AReadProperties)
    : FStream(std::make_unique<TBlockFileStream>(AFileName.c_str()))
    , FRef(FStream.get(), AReadProperties)
{
}
