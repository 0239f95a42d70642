// The raw sound-file format: any bytes read as big-endian 32-bit samples of
// one channel, and frames written at 8, 16, 24 or 32 bits.
#include "audio/oslraw.h"

#include <cstring>

const char *const kOSLRawName = "OSL Raw file";

OSLRawAudioFormat::OSLRawAudioFormat() : juce::AudioFormat(kOSLRawName, juce::StringArray(".data", ".raw")) {}
OSLRawAudioFormat::~OSLRawAudioFormat() = default;

juce::Array<int> OSLRawAudioFormat::getPossibleSampleRates()
{
    return {22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000};
}
juce::Array<int> OSLRawAudioFormat::getPossibleBitDepths() { return {32}; }
bool OSLRawAudioFormat::canDoStereo() { return false; }
bool OSLRawAudioFormat::canDoMono() { return true; }

// The bytes carry no header to check, so no path here returns null and the deletion flag is left
// unnamed. The reader owns the stream from this point, as the toolkit's base class deletes its
// input.
juce::AudioFormatReader *OSLRawAudioFormat::createReaderFor(juce::InputStream *stream, bool)
{
    return new OSLRawAudioFormatReader(stream);
}

juce::AudioFormatWriter *OSLRawAudioFormat::createWriterFor(juce::OutputStream *stream, double sampleRate,
                                                            unsigned int channels, int bitsPerSample,
                                                            const juce::StringPairArray &, int)
{
    // Only whole-byte depths pass, since the writer splits each sample into complete bytes.
    if (bitsPerSample != 8 && bitsPerSample != 16 && bitsPerSample != 24 && bitsPerSample != 32)
        return nullptr; // the stream stays with the caller
    return new OSLRawAudioFormatWriter(stream, sampleRate, channels, unsigned(bitsPerSample), false);
}

OSLRawAudioFormatReader::OSLRawAudioFormatReader(juce::InputStream *stream)
    : juce::AudioFormatReader(stream, kOSLRawName)
{
    sampleRate = 44100;
    bitsPerSample = 32;
    // While the length is 0, readSamples gives nothing but zeros; samples come back only up to
    // whatever length this field holds.
    lengthInSamples = 0;
    numChannels = 1;
    usesFloatingPointData = false;
}
OSLRawAudioFormatReader::~OSLRawAudioFormatReader() = default;

// A request past the end still succeeds, with zeros for the missing part. With length 100, start
// 90 and 20 samples, available is 10: all 20 are cleared, then 10 are read over them.
bool OSLRawAudioFormatReader::readSamples(int *const *dest, int numDest, int offset, juce::int64 start,
                                          int numSamples)
{
    const juce::int64 available = lengthInSamples - start;
    if (available < numSamples) {
        for (int c = 0; c < numDest; c++)
            if (dest[c])
                std::memset(dest[c] + offset, 0, sizeof(int) * size_t(std::max(numSamples, 0)));
        // A start beyond the end makes available negative, which becomes a count of 0.
        numSamples = int(std::max<juce::int64>(available, 0));
    }
    if (numSamples < 1 || numDest < 1 || !dest[0] || !input)
        return true;
    // One mono sample takes 4 bytes, so sample 10 starts at byte 40. Seeking on each call lets
    // blocks be read in any order.
    input->setPosition(start * 4);
    int *out = dest[0] + offset;
    for (int i = 0; i < numSamples; i++)
        out[i] = input->readIntBigEndian(); // past the stream's end: 0
    return true;
}

OSLRawAudioFormatWriter::OSLRawAudioFormatWriter(juce::OutputStream *stream, double rate, unsigned int channels,
                                                 unsigned int bits, bool floatData)
    : juce::AudioFormatWriter(stream, kOSLRawName, rate, channels, bits)
{
    usesFloatingPointData = floatData;
}
OSLRawAudioFormatWriter::~OSLRawAudioFormatWriter() = default;

bool OSLRawAudioFormatWriter::write(const int **samples, int numSamples)
{
    if (numSamples <= 0 || !output)
        return output != nullptr;
    const int bytes = int(bitsPerSample) / 8;
    if (bytes < 1 || bytes > 4)
        return false;
    // Computed in 64 bits so that the product does not wrap at int size. 100 frames of 2 channels
    // at 24 bits need 600 bytes, just what the loop below fills.
    const uint64_t need = uint64_t(numSamples) * uint64_t(bitsPerSample) * uint64_t(numChannels) / 8;
    if (need > m_bufferSize) {
        m_buffer.setSize(size_t(need), false);
        m_bufferSize = size_t(need);
    }
    auto *out = static_cast<unsigned char *>(m_buffer.getData());
    // channels before the first null pointer carry samples; the rest are silent
    unsigned live = 0;
    while (live < numChannels && samples && samples[live])
        live++;
    size_t at = 0;
    for (int i = 0; i < numSamples; i++) {
        for (unsigned c = 0; c < numChannels; c++) {
            // Samples fill the 32 bits from the top, so narrower depths keep the high bytes, cut
            // without rounding: 0x12345678 at 24 bits is written as 12 34 56.
            const uint32_t v = c < live ? uint32_t(samples[c][i]) : 0;
            for (int b = 0; b < bytes; b++)
                out[at++] = static_cast<unsigned char>(v >> (24 - 8 * b));
        }
    }
    return output->write(out, at);
}
