// The toolkit's input stream over a descriptor of the checked open.
#include "platform/toolkit_stream.h"

#include "platform/kiv_platform.h"

namespace {

class FileStream final : public juce::InputStream {
public:
    explicit FileStream(int fd) : fd_(fd), size_(kiv::plat::file_size(fd)) {}
    ~FileStream() override { kiv::plat::file_close(fd_); }

    juce::int64 getTotalLength() override { return size_; }
    bool isExhausted() override { return pos_ >= size_; }
    juce::int64 getPosition() override { return pos_; }
    bool setPosition(juce::int64 at) override
    {
        if (at < 0)
            at = 0;
        if (at > size_)
            at = size_;
        if (kiv::plat::file_seek(fd_, at, 0) != at)
            return false;
        pos_ = at;
        return true;
    }
    int read(void *buf, int count) override
    {
        if (count <= 0)
            return 0;
        const int64_t got = kiv::plat::file_read(fd_, buf, count);
        if (got <= 0)
            return 0;
        pos_ += got;
        return int(got);
    }

private:
    int fd_;
    juce::int64 size_;
    juce::int64 pos_ = 0;
};

} // namespace

std::unique_ptr<juce::InputStream> kiv::platform::toolkit_file_stream(const char *native)
{
    const int fd = native ? kiv::plat::file_open(native, true, false, false, false) : -1;
    if (fd < 0)
        return nullptr;
    return std::make_unique<FileStream>(fd);
}
