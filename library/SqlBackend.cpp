#include "library/SqlBackend.h"

#include <cstdlib>
#include <locale>
#include <sstream>

std::int64_t SqlRow::Int(std::size_t i) const {
  return IsNull(i) ? 0 : std::strtoll(m_cells[i]->c_str(), nullptr, 10);
}

double SqlRow::Real(std::size_t i) const {
  // Both back ends write numbers with '.', whatever the process's locale;
  // strtod would read them in the locale's way.
  if (IsNull(i)) return 0;
  std::istringstream in(*m_cells[i]);
  in.imbue(std::locale::classic());
  double v = 0;
  in >> v;
  return v;
}

void SqlBackend::Rollback() noexcept {
  try {
    Exec("ROLLBACK");
  } catch (const LibraryError&) {
    // Nothing to roll back: the statement that failed ended the transaction.
  }
}

RouteSegment SegmentOf(const SqlRow& r) {
  RouteSegment s;
  s.driveId = r.Int(0);
  s.seq = static_cast<int>(r.Int(1));
  s.lat1 = r.Real(2);
  s.lon1 = r.Real(3);
  s.ms1 = r.Int(4);
  s.lat2 = r.Real(5);
  s.lon2 = r.Real(6);
  s.ms2 = r.Int(7);
  return s;
}
