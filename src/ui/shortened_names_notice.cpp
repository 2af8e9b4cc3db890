/*
 * Builds a notice of up to two sentences from the counts of a save: one on shortened names, one on
 * names that are not UTF-8. ShortenedNamesNotice() joins the two parts, either of which may be
 * empty, and the result is empty only when both are.
 */
#include "ui/shortened_names_notice.h"

namespace voluminar::ui {
namespace {

QString NamesWereShortened(std::size_t count) {
  return count == 1 ? QString("1 name was shortened") : QString("%1 names were shortened").arg(count);
}

// Starts with a space so that it can follow the first sentence; the caller's trimmed() removes it
// when this sentence stands alone.
QString NotUtf8Notice(std::size_t count) {
  if (count == 0) return {};
  // The "%XX" comes out as written, since arg() replaces only a percent sign followed by a digit.
  return count == 1 ? QString(" 1 name is not UTF-8 text: Joliet shows its odd bytes as %XX.")
                    : QString(" %1 names are not UTF-8 text: Joliet shows their odd bytes as %XX.").arg(count);
}

// The option named in brackets is one that keeps longer names than the present setting, so Joliet
// Extended has none to offer.
QString ShortenedOnly(const ShortenedNameCounts& counts, bool joliet, uint8_t isoLevel, uint8_t jolietLevel) {
  if (joliet) {
    if (counts.joliet == 0) return {};
    if (jolietLevel == kJolietExtended)
      return NamesWereShortened(counts.joliet) + QString(" to fit Joliet's %1 characters.").arg(kJolietExtendedLength);
    return NamesWereShortened(counts.joliet) +
           QString(" to fit Joliet's %1 characters (Properties: Joliet Extended keeps %2).")
               .arg(kJolietStandardLength)
               .arg(kJolietExtendedLength);
  }
  if (counts.iso == 0) return {};
  // Any level other than 2 is reported as the 8.3 form below.
  if (isoLevel == kIsoLevel2)
    return NamesWereShortened(counts.iso) + QString(" to fit ISO 9660's %1 characters (Properties: Joliet keeps %2).")
                                                 .arg(kIsoLevel2Length)
                                                 .arg(kJolietStandardLength);
  return NamesWereShortened(counts.iso) +
         QString(" to fit ISO 9660's 8.3 form (Properties: Level 2 keeps %1 characters, Joliet %2).")
             .arg(kIsoLevel2Length)
             .arg(kJolietStandardLength);
}

}  // namespace

QString ShortenedNamesNotice(const ShortenedNameCounts& counts, bool joliet, uint8_t isoLevel, uint8_t jolietLevel) {
  return (ShortenedOnly(counts, joliet, isoLevel, jolietLevel) + NotUtf8Notice(counts.notUtf8.size())).trimmed();
}

}  // namespace voluminar::ui
