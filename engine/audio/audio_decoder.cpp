#include "engine/audio/audio_decoder.h"

#include <algorithm>
#include <cmath>

#include "engine/core/av_headers.h"
#include "engine/core/playback_state.h"
#include "engine/sync/drift_averager.h"
#include "engine/sync/media_clock.h"
#include "engine/sync/sync_state.h"

namespace movira {

namespace {

// Formats that can seek neither by binary, generic nor byte search and have no seek function of
// their own restart at the stream's start time after a seek.
constexpr int NoSearchFlags = AVFMT_NOBINSEARCH | AVFMT_NOGENSEARCH | AVFMT_NO_BYTE_SEEK;

// The reader's end packets carry no payload; the queue may have given them an empty buffer.
bool isEndPacket(const AVPacket& packet)
{
    return packet.size == 0;
}

}  // namespace

AudioDecoder::AudioDecoder(PlaybackState& playback, SyncState& sync, const AudioFormat& device)
    : playback_(&playback),
      sync_(&sync),
      codec_(playback.audio.codec.get()),
      stream_(playback.audio.stream),
      nextPts_(AV_NOPTS_VALUE),
      packet_(av_packet_alloc()),
      frame_(av_frame_alloc()),
      resampler_(device)
{
}

AudioDecoder::~AudioDecoder()
{
    av_packet_free(&packet_);
    av_frame_free(&frame_);
}

void AudioDecoder::link(PlaybackState& playback, SyncState& sync)
{
    playback_ = &playback;
    sync_ = &sync;
}

void AudioDecoder::playSilence(int frameBytes)
{
    output.data = silence_.data();
    output.size = frameBytes > 0 ? SilenceBytes / frameBytes * frameBytes : SilenceBytes;
}

void AudioDecoder::dropStaleOutput()
{
    if (sync_->audioTimeSerial != playback_->audioQueue.serial()) {
        output.readPosition = output.size;
        pendingDrop_ = 0;
        pendingSilence_ = 0;
    }
}

int AudioDecoder::decodeAudioFrame()
{
    if (!packet_ || !frame_)
        return AVERROR(ENOMEM);
    if (pendingSilence_ > 0 && sync_->audioTimeSerial == playback_->audioQueue.serial()) {
        const int frameBytes = std::max(1, resampler_.deviceFormat().channels) * static_cast<int>(sizeof(int16_t));
        output.data = silence_.data();
        output.size = std::min(pendingSilence_, SilenceBytes / frameBytes * frameBytes);
        pendingSilence_ -= output.size;
        return output.size;
    }
    pendingSilence_ = 0;
    for (;;) {
        if (hasPacket_) {
            if (playback_->paused)
                return -1;
            av_frame_unref(frame_);
            if (playback_->audioQueue.serial() == serial_) {
                int result = decodeStep();
                if (result < 0)
                    return result;
                if (result == 1) {
                    result = convertStep();
                    if (result < 0)
                        return result;
                    if (result > 0 && pendingDrop_ > 0) {
                        --pendingDrop_;
                        continue;
                    }
                    if (result > 0) {
                        if (fadeInNext_)
                            fadeOutput(true);
                        fadeInNext_ = false;
                        return result;
                    }
                }
            }
        }
        if (!takePacket())
            return -1;
    }
}

bool AudioDecoder::takePacket()
{
    hasPacket_ = false;
    packetSent_ = false;
    PacketFifo& queue = playback_->audioQueue;
    if (queue.isAborted() || queue.get(packet_, &serial_) < 0)
        return false;
    if (isFlushMarker(*packet_)) {
        avcodec_flush_buffers(codec_);
        pendingDrop_ = 0;
        pendingSilence_ = 0;
        fadeInNext_ = false;
        nextPts_ = restartPts();
        return true;
    }
    hasPacket_ = true;
    return true;
}

int64_t AudioDecoder::restartPts() const
{
    const AVInputFormat* format = playback_->input->iformat;
    if ((format->flags & NoSearchFlags) && !format->read_seek && stream_->start_time != AV_NOPTS_VALUE)
        return av_rescale_q(stream_->start_time, stream_->time_base,
                            AVRational{1, resampler_.sourceFormat().sampleRate});
    return AV_NOPTS_VALUE;
}

// 1 with a frame in frame_, 0 when the packet has nothing more to give.
int AudioDecoder::decodeStep()
{
    const bool end = isEndPacket(*packet_);
    for (;;) {
        const int received = avcodec_receive_frame(codec_, frame_);
        if (received >= 0) {
            timeFrame();
            return 1;
        }
        if (received == AVERROR_EOF && !end && !packetSent_) {
            // The decoder drained at an earlier end of the file and playback started again.
            avcodec_flush_buffers(codec_);
            continue;
        }
        if (received != AVERROR(EAGAIN) || packetSent_) {
            hasPacket_ = false;
            return 0;
        }
        // A drained decoder refuses further end packets; they are taken all the same.
        packetSent_ = true;
        if (avcodec_send_packet(codec_, end ? nullptr : packet_) < 0) {
            hasPacket_ = false;
            return 0;
        }
    }
}

void AudioDecoder::timeFrame()
{
    const AVRational frameBase{1, frame_->sample_rate};
    if (frame_->pts != AV_NOPTS_VALUE)
        frame_->pts = av_rescale_q(frame_->pts, stream_->time_base, frameBase);
    else if (nextPts_ != AV_NOPTS_VALUE)
        frame_->pts = av_rescale_q(nextPts_, AVRational{1, resampler_.sourceFormat().sampleRate}, frameBase);
    if (frame_->pts != AV_NOPTS_VALUE)
        nextPts_ = frame_->pts + frame_->nb_samples;
}

// The frame's byte count in the device format with output pointing at it; 0 to skip the frame.
int AudioDecoder::convertStep()
{
    const double frameSeconds = static_cast<double>(frame_->nb_samples) / frame_->sample_rate;
    // Frames left out for a jump are neither measured nor stretched.
    const AudioCorrection correction = pendingDrop_ > 0 || pendingSilence_ > 0 || jumpSettling_
                                           ? AudioCorrection{frame_->nb_samples}
                                           : audioCorrection(*sync_, frame_->nb_samples, frameSeconds);
    if ((correction.jumpFrames != 0 || fadeInNext_) && av_frame_make_writable(frame_) < 0)
        return 0;
    const uint8_t* bytes = nullptr;
    const int size = resampler_.convert(*frame_, correction.wanted, &bytes);
    if (size <= 0)
        return size;
    output.data = bytes;
    output.size = size;
    if (correction.jumpFrames != 0)
        startJump(correction.jumpFrames, size);
    sync_->audioTime = frame_->pts == AV_NOPTS_VALUE
                           ? UnknownTime
                           : static_cast<double>(frame_->pts) / frame_->sample_rate +
                                 static_cast<double>(frame_->nb_samples) / frame_->sample_rate;
    sync_->audioTimeSerial = serial_;
    return size;
}

// The frame just converted ends the stretch of sound before the jump: it fades out, and the frame
// played after the frames left out (or after the silence) fades in, so that the cut does not click.
// Silence comes in whole frames of this frame's length.
void AudioDecoder::startJump(int jumpFrames, int frameBytes)
{
    fadeOutput(false);
    fadeInNext_ = true;
    jumpSettling_ = true;
    if (jumpFrames > 0)
        pendingDrop_ = jumpFrames;
    else
        pendingSilence_ = -jumpFrames * frameBytes;
}

// A linear ramp over the first (fading in) or last (fading out) FadeSeconds of the output, which
// is in the device's format: signed 16-bit interleaved samples.
void AudioDecoder::fadeOutput(bool in)
{
    constexpr double FadeSeconds = 0.004;
    const AudioFormat& device = resampler_.deviceFormat();
    if (device.channels <= 0 || !output.data)
        return;
    auto* samples = reinterpret_cast<int16_t*>(const_cast<uint8_t*>(output.data));
    const int frames = output.size / static_cast<int>(sizeof(int16_t)) / device.channels;
    const int ramp = std::min(frames, static_cast<int>(FadeSeconds * device.sampleRate));
    for (int index = 0; index < ramp; ++index) {
        const int frame = in ? index : frames - 1 - index;
        const double gain = static_cast<double>(index) / ramp;
        for (int channel = 0; channel < device.channels; ++channel) {
            int16_t& sample = samples[frame * device.channels + channel];
            sample = static_cast<int16_t>(sample * gain);
        }
    }
}

}  // namespace movira
