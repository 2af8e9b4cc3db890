/*
 * Reads title, performer and album through libmpg123 for names ending in .mp3 and through
 * libsndfile for the others, then puts each text through the same clean-up. A file that cannot be
 * opened or has no tags gives empty fields instead of an error. The library handles are owned by
 * smart pointers, so the early returns release them.
 */
#include "core/audio/track_tags.h"

#include <mpg123.h>
#include <sndfile.h>

#include <cstring>
#include <memory>

#include "core/platform/path_text.h"
#include "core/platform/text_codec.h"

namespace voluminar {
namespace {

std::string Latin1ToUtf8(const std::string& bytes) {
  std::string text;
  for (const unsigned char byte : bytes) {
    if (byte < 0x80) {
      text += static_cast<char>(byte);
    } else {
      // Latin-1 codes are the first 256 of Unicode, so two bytes are enough: 0xE9 becomes 0xC3
      // 0xA9.
      text += static_cast<char>(0xC0 | byte >> 6);
      text += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return text;
}

struct Mpg123Closer {
  void operator()(mpg123_handle* handle) const {
    mpg123_close(handle);
    mpg123_delete(handle);
  }
};

std::string Id3v2Text(const mpg123_string* text) {
  return text && text->p && text->fill > 0 ? std::string(text->p, strnlen(text->p, text->fill)) : std::string();
}

// An ID3v1 field: fixed width, padded with NULs or spaces.
std::string Id3v1Field(const char* field, std::size_t width) { return std::string(field, strnlen(field, width)); }

TrackTags Mp3Tags(const std::string& fileName) {
#if MPG123_API_VERSION < 46
  static const int initialised = mpg123_init();
  (void)initialised;
#endif
  std::unique_ptr<mpg123_handle, Mpg123Closer> handle(mpg123_new(nullptr, nullptr));
  if (!handle) return {};
  mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  if (mpg123_open(handle.get(), fileName.c_str()) != MPG123_OK) return {};
  // An ID3v2 tag is parsed on the way to the first frame; ID3v1 at the end when opened.
  long rate = 0;
  int channels = 0;
  int encoding = 0;
  // The three values are not used; the call makes the library read as far as the first frame
  // before the tags are asked for.
  mpg123_getformat(handle.get(), &rate, &channels, &encoding);
  if ((mpg123_meta_check(handle.get()) & MPG123_ID3) == 0) return {};
  mpg123_id3v1* v1 = nullptr;
  mpg123_id3v2* v2 = nullptr;
  if (mpg123_id3(handle.get(), &v1, &v2) != MPG123_OK) return {};
  TrackTags tags;
  // The strings belong to the handle, so they are copied before it is closed.
  if (v2) tags = {Id3v2Text(v2->title), Id3v2Text(v2->artist), Id3v2Text(v2->album)};
  if (v1) {
    // ID3v1 fills in field by field, only where ID3v2 gave nothing, because its fields are cut at
    // 30 bytes.
    if (tags.title.empty()) tags.title = Latin1ToUtf8(Id3v1Field(v1->title, sizeof v1->title));
    if (tags.performer.empty()) tags.performer = Latin1ToUtf8(Id3v1Field(v1->artist, sizeof v1->artist));
    if (tags.album.empty()) tags.album = Latin1ToUtf8(Id3v1Field(v1->album, sizeof v1->album));
  }
  return tags;
}

struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

std::string SndfileText(SNDFILE* file, int which) {
  const char* text = sf_get_string(file, which);
  return text ? std::string(text) : std::string();
}

TrackTags SndfileTags(const std::string& fileName) {
  SF_INFO info{};
  std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open(fileName.c_str(), SFM_READ, &info));
  if (!file) return {};
  return {SndfileText(file.get(), SF_STR_TITLE), SndfileText(file.get(), SF_STR_ARTIST),
          SndfileText(file.get(), SF_STR_ALBUM)};
}

}  // namespace

std::string TitleText(const std::string& tagText) {
  std::string text = IsUtf8Text(tagText) ? tagText : Latin1ToUtf8(tagText);
  // Control characters turn into spaces before the trim, so a tab or line break at either end goes
  // too. Bytes from 0x80 up stay as they are, which keeps UTF-8 sequences whole.
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

TrackTags ReadTrackTags(const std::string& fileName) {
  TrackTags tags = LowerExtension(fileName) == ".mp3" ? Mp3Tags(fileName) : SndfileTags(fileName);
  return {TitleText(tags.title), TitleText(tags.performer), TitleText(tags.album)};
}

}  // namespace voluminar
