#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "library/LibraryTypes.h"

class MediaCatalog;

// Reads a card for the library: the catalogue's scan, drives, tracks and
// moments (each recording's telemetry read once), turned into what the
// library keeps: every recording with its key, each drive with its
// figures, its route simplified to 5 m and its events. Touches nothing
// shared, so cards can be read on several threads at once.
//
// False and a message when `path` is no folder or holds no recording.
bool IndexCard(const std::string& path, IndexedCard& out, std::string& error);

// The same from a catalogue already loaded from `root`.
IndexedCard IndexCatalog(const MediaCatalog& catalog, const std::string& root);

// Reads `paths` on `jobs` threads and hands each card to `done` on the
// calling thread as soon as it is read, in the order they finish (`card`
// null and `error` set when a path could not be read): the library's
// writes stay on one thread and one connection while the reading, which
// is nearly all the work, runs side by side. Stops handing out paths once
// `stop` is set. An exception from `done` stops the rest and is rethrown
// once the threads have ended.
using IndexedCardSink =
    std::function<void(const std::string& path, IndexedCard* card, const std::string& error)>;
void IndexCards(const std::vector<std::string>& paths, int jobs, const IndexedCardSink& done,
                const std::atomic<bool>* stop = nullptr);
