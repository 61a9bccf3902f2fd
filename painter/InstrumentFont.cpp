/*
 * Builds the instruments' sans font with CJK fallback families, a pixel size rounded to at least
 * 1, and no hinting preferred.
 */
#include "painter/InstrumentFont.h"

#include <QStringList>

QFont InstrumentFont(qreal pixelSize, bool bold) {
  QFont font;
  font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC"),
                    QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans CJK KR")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(std::max(1, qRound(pixelSize)));
  font.setBold(bold);
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}
