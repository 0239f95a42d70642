// The headerless raw sound-file format: big-endian samples with no header,
// as a format, a reader and a writer of the toolkit's audio-format classes.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

class OSLRawAudioFormat : public juce::AudioFormat {
public:
    OSLRawAudioFormat();
    ~OSLRawAudioFormat() override;
    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override;
    bool canDoMono() override;
    juce::AudioFormatReader *createReaderFor(juce::InputStream *stream, bool deleteStreamIfOpeningFails) override;
    juce::AudioFormatWriter *createWriterFor(juce::OutputStream *stream, double sampleRate, unsigned int channels,
                                             int bitsPerSample, const juce::StringPairArray &metadata,
                                             int quality) override;
    using juce::AudioFormat::createWriterFor;
};

class OSLRawAudioFormatReader : public juce::AudioFormatReader {
public:
    explicit OSLRawAudioFormatReader(juce::InputStream *stream);
    ~OSLRawAudioFormatReader() override;
    bool readSamples(int *const *destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override;
};

class OSLRawAudioFormatWriter : public juce::AudioFormatWriter {
public:
    OSLRawAudioFormatWriter(juce::OutputStream *stream, double sampleRate, unsigned int channels,
                            unsigned int bitsPerSample, bool floatData);
    ~OSLRawAudioFormatWriter() override;
    bool write(const int **samples, int numSamples) override;

private:
    juce::MemoryBlock m_buffer; // grows, never shrinks
    size_t m_bufferSize = 0;
};

// The raw format's name, as its reader and writer report it.
extern const char *const kOSLRawName;
