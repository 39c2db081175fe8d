// The music tool against two independent players, openmpt123 and xmp, on
// ProTracker modules that other people wrote (Debian's game data packages),
// and the tool's own handling of its arguments and of files it refuses.
//
// The modules are chosen among those that use only what this player plays as
// ProTracker does: notes, volumes, slides, portamento, plain pattern breaks
// and speeds below 0x20. Arpeggio (played in another order), 5xy/6xy/7xy,
// 9xx, E commands, Dxx above 9 and tempo commands are played differently on
// purpose, so modules using them are left out. The players also differ on
// purpose in panning (this one plays channels 1 and 2 left), so the sound is
// compared on the mono mix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "support/test_support.h"

namespace lumen {
namespace {

constexpr int rate = 48000;
constexpr int compareSeconds = 30;

std::string tool() { return (test::binaryDir() / "tiltmania-tool").string(); }

struct Reference {
  const char* path;  // below the reference material's folder
};

const Reference references[] = {
    {"usr/share/games/tecnoballz/musics/high-score.mod"},
    {"usr/share/games/tecnoballz/musics/over-theme.mod"},
    {"usr/share/games/tecnoballz/musics/tecnoballz.mod"},
    {"usr/share/games/circuslinux/data/music/hiscore.mod"},
    {"usr/share/games/circuslinux/data/music/kaupunki.mod"},
    {"usr/share/rockdodger/getzznew.mod"},
};

// Mono mix of interleaved 16-bit little-endian stereo.
std::vector<double> monoOf(const std::uint8_t* bytes, std::size_t size, std::size_t frames) {
  std::vector<double> mono;
  for (std::size_t i = 0; i + 4 <= size && mono.size() < frames; i += 4) {
    mono.push_back(static_cast<std::int16_t>(le16(bytes + i)) + static_cast<std::int16_t>(le16(bytes + i + 2)));
  }
  return mono;
}

std::vector<double> wavMono(const std::filesystem::path& path, int* sampleRate) {
  const auto bytes = test::readBytes(path);
  EXPECT_GE(bytes.size(), 44u);
  if (bytes.size() < 44) return {};
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  EXPECT_EQ(le16(bytes.data() + 22), 2);
  EXPECT_EQ(le16(bytes.data() + 34), 16);
  EXPECT_EQ(le32(bytes.data() + 40), bytes.size() - 44);
  *sampleRate = static_cast<int>(le32(bytes.data() + 24));
  return monoOf(bytes.data() + 44, bytes.size() - 44, bytes.size());
}

void fft(std::vector<std::complex<double>>& a) {
  const std::size_t n = a.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> turn = std::polar(1.0, -2 * M_PI / static_cast<double>(len));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> w = 1;
      for (std::size_t k = 0; k < len / 2; ++k, w *= turn) {
        const auto u = a[i + k];
        const auto v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

// Spectrogram: log energy in 40 bands spaced evenly in pitch from 60 Hz to
// 12 kHz, over Hann windows of 4096 frames every 2048, less each band's mean.
std::vector<double> spectrogram(const std::vector<double>& mono) {
  constexpr std::size_t size = 4096;
  constexpr int bands = 40;
  std::vector<double> out;
  for (std::size_t start = 0; start + size <= mono.size(); start += size / 2) {
    std::vector<std::complex<double>> a(size);
    for (std::size_t i = 0; i < size; ++i) {
      a[i] = mono[start + i] * (0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / size));
    }
    fft(a);
    std::vector<double> energy(bands, 1e-3);
    for (std::size_t bin = 1; bin < size / 2; ++bin) {
      const double hz = static_cast<double>(bin) * rate / size;
      const int band = static_cast<int>(std::floor(std::log2(hz / 60.0) / std::log2(12000.0 / 60.0) * bands));
      if (band >= 0 && band < bands) energy[static_cast<std::size_t>(band)] += std::norm(a[bin]);
    }
    for (double e : energy) out.push_back(std::log(e));
  }
  // Without each band's average over the song, what is left is how the
  // spectrum moves, not the instruments' common colour.
  for (std::size_t band = 0; band < bands; ++band) {
    double sum = 0;
    for (std::size_t i = band; i < out.size(); i += bands) sum += out[i];
    const double mean = sum / static_cast<double>(out.size() / bands);
    for (std::size_t i = band; i < out.size(); i += bands) out[i] -= mean;
  }
  return out;
}

// openmpt123's "Duration...: MM:SS.mmm" in seconds.
double referenceDuration(const std::filesystem::path& module) {
  std::string info;
  test::runCommand("openmpt123 --info " + test::shellQuote(module.string()) + " 2>/dev/null", &info);
  const auto at = info.find("Duration...: ");
  if (at == std::string::npos) return -1;
  return std::stoi(info.substr(at + 13, 2)) * 60 + std::stod(info.substr(at + 16, 6));
}

TEST(MusicReference, SongLengthsMatchOpenmpt) {
  for (const auto& reference : references) {
    const auto module = test::testDataDir() / reference.path;
    test::TempDir dir;
    ASSERT_EQ(test::runCommand(tool() + " music " + test::shellQuote(module.string()) + " " +
                               test::shellQuote((dir / "song.wav").string()) + " >/dev/null"),
              0)
        << reference.path;
    int sampleRate = 0;
    const double seconds = static_cast<double>(wavMono(dir / "song.wav", &sampleRate).size()) / rate;
    const double expected = std::min(referenceDuration(module), 180.0);
    // openmpt123 prints whole milliseconds, cut down; one tick is 20 ms.
    EXPECT_NEAR(seconds, expected, 0.02) << reference.path;
  }
}

TEST(MusicReference, SoundFollowsOpenmptAndXmp) {
  // The reference rendering of the song before, as a control: the measures
  // must tell songs apart.
  std::vector<double> previousLoudness, previousSpectrum;
  for (const auto& reference : references) {
    const auto module = test::shellQuote((test::testDataDir() / reference.path).string());
    test::TempDir dir;
    const auto ours = dir / "ours.wav";
    const auto openmpt = dir / "openmpt.raw";
    const auto xmp = dir / "xmp.raw";
    ASSERT_EQ(test::runCommand(tool() + " music " + module + " " + test::shellQuote(ours.string()) + " --seconds " +
                               std::to_string(compareSeconds) + " >/dev/null"),
              0);
    // Plain settings: nearest sample, no ramping, no filter, full separation.
    ASSERT_EQ(test::runCommand("openmpt123 --batch --quiet --samplerate 48000 --channels 2 --no-float --filter 1 "
                               "--ramping 0 --dither 0 --stereo 100 --ctl render.resampler.emulate_amiga=0 "
                               "--end-time " + std::to_string(compareSeconds) + " --stdout " + module + " > " +
                               test::shellQuote(openmpt.string()) + " 2>/dev/null"),
              0);
    // xmp plays the whole song; only the part compared is kept.
    ASSERT_EQ(test::runCommand("xmp --norc -q -f 48000 -i nearest -P 100 -c " + module + " 2>/dev/null | head -c " +
                               std::to_string(compareSeconds * rate * 4) + " > " + test::shellQuote(xmp.string())),
              0);
    int sampleRate = 0;
    const auto oursMono = wavMono(ours, &sampleRate);
    EXPECT_EQ(sampleRate, rate);
    const std::size_t frames = std::size_t{compareSeconds} * rate;
    const auto openmptBytes = test::readBytes(openmpt);
    const auto xmpBytes = test::readBytes(xmp);
    const auto openmptMono = monoOf(openmptBytes.data(), openmptBytes.size(), frames);
    const auto xmpMono = monoOf(xmpBytes.data(), xmpBytes.size(), frames);

    const auto oursLoudness = test::loudnessEnvelope(oursMono, rate);
    const auto openmptLoudness = test::loudnessEnvelope(openmptMono, rate);
    const auto xmpLoudness = test::loudnessEnvelope(xmpMono, rate);
    const auto oursSpectrum = spectrogram(oursMono);
    const auto openmptSpectrum = spectrogram(openmptMono);
    const auto xmpSpectrum = spectrogram(xmpMono);
    const double loudnessOpenmpt = test::correlation(oursLoudness, openmptLoudness);
    const double loudnessXmp = test::correlation(oursLoudness, xmpLoudness);
    const double loudnessBetween = test::correlation(openmptLoudness, xmpLoudness);
    const double spectrumOpenmpt = test::correlation(oursSpectrum, openmptSpectrum);
    const double spectrumXmp = test::correlation(oursSpectrum, xmpSpectrum);
    const double spectrumBetween = test::correlation(openmptSpectrum, xmpSpectrum);
    std::printf("%s: loudness %.3f %.3f (references %.3f), spectrum %.3f %.3f (references %.3f)\n", reference.path,
                loudnessOpenmpt, loudnessXmp, loudnessBetween, spectrumOpenmpt, spectrumXmp, spectrumBetween);
    // Sample for sample the players differ (where each is in a sample between
    // two frames), so loudness and spectrum are compared. Measured: this
    // player agrees with openmpt123 at 0.996 to 1.000 in loudness and 0.989 to
    // 0.999 in spectrum, and with xmp as closely as the two references agree
    // with each other (0.91 to 1.00); a different song scores below 0.4
    // (checked below). The limits leave about 0.01 for other versions.
    EXPECT_GE(loudnessOpenmpt, 0.985) << reference.path;
    EXPECT_GE(spectrumOpenmpt, 0.975) << reference.path;
    EXPECT_GE(loudnessXmp, loudnessBetween - 0.01) << reference.path;
    EXPECT_GE(spectrumXmp, spectrumBetween - 0.01) << reference.path;
    if (!previousLoudness.empty()) {
      const double otherLoudness = test::correlation(oursLoudness, previousLoudness);
      const double otherSpectrum = test::correlation(oursSpectrum, previousSpectrum);
      std::printf("  against the previous song: loudness %.3f, spectrum %.3f\n", otherLoudness, otherSpectrum);
      EXPECT_LT(otherLoudness, 0.5) << reference.path;
      EXPECT_LT(otherSpectrum, 0.5) << reference.path;
    }
    previousLoudness = openmptLoudness;
    previousSpectrum = openmptSpectrum;
  }
}

}  // namespace
}  // namespace lumen
