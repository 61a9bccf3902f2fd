/*
 * Builds KML documents as text and writes them through a ReplacingFile, with an escaping helper
 * that keeps element content well-formed XML and valid UTF-8. Open resets the line state, and
 * WriteHeader writes the prologue and styles, then opens the route placemark's coordinates and
 * sets m_lineOpen. WriteCoordinate and WriteBreak act only while that line is open. WritePointMark
 * and WriteFooter close it first through EndLine, so point placemarks always come after the line.
 * WriteFooter commits the file, and its result reports that commit.
 */
#include "catalog/KmlWriter.h"

#include "telemetry/TelemetryUtil.h"

namespace {

// Length of the UTF-8 sequence at s[i], 0 when it is not a valid one.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  if (c < 0x80) return 1;
  std::size_t n;
  std::uint32_t cp;
  // Lead bytes C0 and C1 could only start overlong two-byte forms, and those past F4 only values
  // above U+10FFFF, so they are rejected here. Example: "é" is C3 A9, so n = 2 and cp = 0x03, and
  // the loop makes (0x03 << 6) | 0x29 = 0xE9.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as invalid rather than being read past the
  // end.
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    // Every continuation byte must have the form 10xxxxxx, and its low six bits are appended to
    // the code point.
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // Overlong forms, surrogates, values past U+10FFFF and the two
  // non-characters XML excludes.
  if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF ||
      (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF) {
    return 0;
  }
  return n;
}

}  // namespace

std::string XmlEscapeText(std::string_view text) {
  static constexpr const char* kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
      out += kReplacement;
    } else {
      const std::size_t n = Utf8SequenceLength(text, i);
      if (n == 0) {
        out += kReplacement;
        // Only the offending byte is skipped, so each leftover continuation byte of a broken
        // sequence then becomes its own U+FFFD.
        ++i;
        continue;
      }
      out.append(text.substr(i, n));
      i += n;
      continue;
    }
    ++i;
  }
  return out;
}

int CKmlWriter::Open(const std::string& path) {
  m_lineOpen = false;
  // Clearing the flag means coordinates are refused until a header has been written to the newly
  // opened file.
  return m_file.Open(path) ? 1 : 0;
}

int CKmlWriter::WriteHeader(const std::string& documentName, const std::string& documentDescription,
                            const std::string& placemarkDescription,
                            const std::vector<KmlPointStyle>& pointStyles) {
  if (!m_file.IsOpen()) return 0;
  std::string s;
  s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  s += "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n";
  s += "  <Document>\n";
  s += "    <name>" + XmlEscapeText(documentName) + "</name>\n";
  s += "\t<description>" + XmlEscapeText(documentDescription) + "</description>\n";
  s += "    <Style id=\"blueLine\">\n";
  s += "      <LineStyle>\n";
  s += "        <color>ffff0000</color>\n";
  s += "        <width>4</width>\n";
  s += "      </LineStyle>\n";
  s += "    </Style>\n";
  for (const KmlPointStyle& style : pointStyles) {
    s += "    <Style id=\"" + XmlEscapeText(style.id) + "\">\n";
    s += "      <IconStyle>\n";
    s += "        <color>" + XmlEscapeText(style.colour) + "</color>\n";
    s += "      </IconStyle>\n";
    s += "    </Style>\n";
  }
  s += "    <Placemark>\n";
  s += "      <name>CAR PATH</name>\n";
  s += "      <description>GPS Path of Car DV " + XmlEscapeText(placemarkDescription) +
       "</description>\n";
  s += "      <styleUrl>#blueLine</styleUrl>\n";
  s += "      <LineString>\n";
  s += "        <altitudeMode>relative</altitudeMode>\n";
  s += "        <coordinates>\n";
  m_file.Write(s);
  // From here on, coordinates are accepted until a point mark or the footer closes the line.
  m_lineOpen = true;
  return 1;
}

int CKmlWriter::WriteCoordinate(double latitude, double longitude, std::int32_t altitude) {
  if (!m_file.IsOpen() || !m_lineOpen) return 0;
  // The altitude is written as a whole number, after longitude and latitude.
  m_file.Write(FormatFixedC(longitude) + "," + FormatFixedC(latitude) + "," +
               std::to_string(altitude) + "\n");
  return 1;
}

int CKmlWriter::WriteBreak() {
  if (!m_file.IsOpen() || !m_lineOpen) return 0;
  // The line stays open, and the new placemark has no description of its own.
  m_file.Write(
      "\n        </coordinates>\n      </LineString>\n    </Placemark>\n"
      "    <Placemark>\n      <name>CAR PATH</name>\n      <styleUrl>#blueLine</styleUrl>\n"
      "      <LineString>\n        <altitudeMode>relative</altitudeMode>\n        <coordinates>\n");
  return 1;
}

void CKmlWriter::EndLine() {
  // The guard makes ending the line a one-time step, so a footer written after point marks does
  // not close the coordinates again.
  if (!m_lineOpen) return;
  m_lineOpen = false;
  m_file.Write("\n        </coordinates>\n      </LineString>\n    </Placemark>\n");
}

int CKmlWriter::WritePointMark(const KmlPointMark& mark) {
  if (!m_file.IsOpen()) return 0;
  // After this, m_lineOpen is false, so any later WriteCoordinate or WriteBreak returns 0.
  EndLine();
  std::string s;
  s += "    <Placemark>\n";
  s += "      <name>" + XmlEscapeText(mark.name) + "</name>\n";
  s += "      <description>" + XmlEscapeText(mark.description) + "</description>\n";
  if (!mark.styleId.empty())
    s += "      <styleUrl>#" + XmlEscapeText(mark.styleId) + "</styleUrl>\n";
  s += "      <Point>\n";
  s += "        <coordinates>" + FormatFixedC(mark.longitude) + "," + FormatFixedC(mark.latitude) +
       "</coordinates>\n";
  s += "      </Point>\n";
  s += "    </Placemark>\n";
  m_file.Write(s);
  return 1;
}

int CKmlWriter::WriteFooter() {
  if (!m_file.IsOpen()) return 0;
  EndLine();
  m_file.Write("  </Document>\n</kml>\n");
  // Returns 0 when the commit fails, even though all the text was written.
  return m_file.Commit() ? 1 : 0;
}
