/*
 * Takes from an intact MP4/MOV what is needed to describe a similar recording: codec, parameter
 * sets, length field size, timing and audio format. `readReferenceRecording` opens the file
 * through FFmpeg and walks its streams, handing the video's extradata to
 * `parseDecoderConfiguration` and the audio parameters to `audioFormatOf`. The record parser steps
 * through the avcC or hvcC layout with a bounds-checked `RecordReader`, and `addUnit` files each
 * unit under the id parsed from it. A usable video track is required, an audio track is not.
 */
#include "engine/recovery/reference_recording.h"

#include "engine/recovery/source_io.h"

namespace movira {
namespace {

// Up to and including the count of sequence sets.
constexpr std::size_t AvcHeaderBytes = 6;
// Up to and including the count of arrays.
constexpr std::size_t HevcHeaderBytes = 23;

// Reading past the end yields zero or an empty vector and sets `failed_`, which is not cleared
// again. Loops over counts taken from the record must test `failed()`, or a cut record would keep
// them running on empty reads.
class RecordReader {
public:
    explicit RecordReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool has(std::size_t count) const { return at_ + count <= bytes_.size(); }
    std::uint32_t byte() { return has(1) ? bytes_[at_++] : (failed_ = true, 0); }
    std::uint32_t word() { return byte() << 8 | byte(); }
    std::vector<std::uint8_t> take(std::size_t count)
    {
        if (!has(count)) {
            failed_ = true;
            return {};
        }
        std::vector<std::uint8_t> out(bytes_.begin() + std::ptrdiff_t(at_),
                                      bytes_.begin() + std::ptrdiff_t(at_ + count));
        at_ += count;
        return out;
    }
    bool failed() const { return failed_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
    bool failed_ = false;
};

// Goes by the type in the unit's own header, so units of other kinds, such as SEI, are dropped.
// `emplace` keeps the first unit of an id and ignores later ones. Sequence and picture sets that
// do not parse are left out, as they have no id to be filed under.
void addUnit(VideoCodec codec, std::vector<std::uint8_t> unit, ParameterSets& sets)
{
    if (unit.size() <= nalHeaderBytes(codec))
        return;
    const int type = nalType(codec, unit[0]);
    if (codec == VideoCodec::H265 && type == 32) {
        // The H.265 video set's id is the top four bits after the two-byte unit header.
        sets.video.emplace(unit.size() > 2 ? unit[2] >> 4 : 0, std::move(unit));
    } else if ((codec == VideoCodec::H264 && type == 7) || (codec == VideoCodec::H265 && type == 33)) {
        if (auto info = parseSequenceParameterSet(codec, unit))
            sets.sequence.emplace(info->id, std::move(unit));
    } else if ((codec == VideoCodec::H264 && type == 8) || (codec == VideoCodec::H265 && type == 34)) {
        if (auto info = parsePictureParameterSet(codec, unit))
            sets.picture.emplace(info->id, std::move(unit));
    }
}

AudioTrackFormat audioFormatOf(const AVCodecParameters& parameters)
{
    AudioTrackFormat format;
    format.sampleRate = parameters.sample_rate;
    format.channels = parameters.ch_layout.nb_channels;
    switch (parameters.codec_id) {
    case AV_CODEC_ID_AAC:
        format.coding = AudioCoding::Aac;
        // Copied, because the extradata is freed together with the input.
        format.aacConfig.assign(parameters.extradata, parameters.extradata + parameters.extradata_size);
        break;
    case AV_CODEC_ID_PCM_S16LE:
        format.coding = AudioCoding::PcmLittleEndian16;
        break;
    case AV_CODEC_ID_PCM_S16BE:
        format.coding = AudioCoding::PcmBigEndian16;
        break;
    default:
        break;
    }
    // AAC cannot be described without its configuration, so such a track counts as unusable. The
    // default format returned for it leaves the caller free to try the next audio track.
    const bool usable = format.sampleRate > 0 && format.channels > 0 &&
                        (format.coding != AudioCoding::Aac || !format.aacConfig.empty());
    return usable ? format : AudioTrackFormat{};
}

}  // namespace

bool parseDecoderConfiguration(VideoCodec codec, std::span<const std::uint8_t> record, ParameterSets& sets,
                               int& lengthBytes)
{
    RecordReader reader(record);
    if (codec == VideoCodec::H264) {
        // The length test comes first, so an empty record is refused before `record[0]` is read.
        // Both kinds of record begin with version 1.
        if (!reader.has(AvcHeaderBytes) || record[0] != 1)
            return false;
        reader.take(4);
        // The low two bits hold the size minus one: 0xFF gives 3 + 1 = 4 bytes.
        lengthBytes = int(reader.byte() & 3) + 1;
        for (int kind = 0; kind < 2; ++kind) {
            // Sequence sets come first, their count in the low five bits under three reserved
            // ones; the picture set count fills its whole byte.
            const std::uint32_t count = kind == 0 ? reader.byte() & 0x1F : reader.byte();
            for (std::uint32_t i = 0; i < count && !reader.failed(); ++i)
                addUnit(codec, reader.take(reader.word()), sets);
        }
    } else {
        if (!reader.has(HevcHeaderBytes) || record[0] != 1)
            return false;
        reader.take(21);
        lengthBytes = int(reader.byte() & 3) + 1;
        const std::uint32_t arrays = reader.byte();
        for (std::uint32_t a = 0; a < arrays && !reader.failed(); ++a) {
            // The array's type byte is skipped, since `addUnit` looks at each unit's header
            // instead.
            reader.byte();
            const std::uint32_t count = reader.word();
            for (std::uint32_t i = 0; i < count && !reader.failed(); ++i)
                addUnit(codec, reader.take(reader.word()), sets);
        }
    }
    // A length size of 3 is not allowed by the format. A record that breaks off still succeeds if
    // `sets` holds something by then.
    return lengthBytes != 3 && !sets.empty();
}

std::optional<ReferenceRecording> readReferenceRecording(const std::string& path)
{
    auto file = std::make_unique<FileBytes>(path);
    if (!file->isOpen())
        return std::nullopt;
    // The input owns the file and closes it when it goes at the end of this function.
    FormatContextPtr input = openFromSource(std::move(file), "mov", {});
    if (!input)
        return std::nullopt;
    ReferenceRecording reference;
    bool videoFound = false;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        const AVCodecParameters& parameters = *stream->codecpar;
        if (parameters.codec_type == AVMEDIA_TYPE_VIDEO && !videoFound &&
            (parameters.codec_id == AV_CODEC_ID_H264 || parameters.codec_id == AV_CODEC_ID_HEVC)) {
            reference.codec = parameters.codec_id == AV_CODEC_ID_H264 ? VideoCodec::H264 : VideoCodec::H265;
            // On failure `videoFound` stays false, so a later video track gets its chance.
            videoFound = parseDecoderConfiguration(reference.codec,
                                                   {parameters.extradata, std::size_t(parameters.extradata_size)},
                                                   reference.parameterSets, reference.lengthBytes);
            reference.timescale = stream->time_base.den;
            const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
            // Ticks per second equal the time base's denominator only when its numerator is 1.
            // With a timescale of 90000 and a rate of 30000/1001, a frame lasts 90000 * 1001 /
            // 30000 = 3003 ticks.
            if (rate.num > 0 && rate.den > 0 && stream->time_base.num == 1)
                reference.frameDuration = av_rescale(reference.timescale, rate.den, rate.num);
        } else if (parameters.codec_type == AVMEDIA_TYPE_AUDIO && reference.audio.coding == AudioCoding::Absent) {
            reference.audio = audioFormatOf(parameters);
        }
    }
    if (!videoFound)
        return std::nullopt;
    return reference;
}

}  // namespace movira
