#pragma once

#include <QImage>
#include <cstddef>
#include <vector>

// Which of a few pictures the library showed is a given picture of the
// file: the library gives its pictures without their times, and counting
// them from a key picture is off by one now and then (a picture shown
// twice, or passed over without being counted as dropped). Pictures are
// compared small (kMatchWidth x kMatchHeight, smoothed), where the two
// decoders' and scalers' small differences vanish and a moving picture's
// change from one to the next remains.
inline constexpr int kMatchWidth = 64;
inline constexpr int kMatchHeight = 36;

// The small form of a picture compared.
QImage MatchForm(const QImage& picture);

// Mean difference of two small forms per colour channel (0-255); a large
// value when either is missing.
double PictureDifference(const QImage& a, const QImage& b);

// Of `candidates` (small forms, in showing order), the one most like
// `wanted`; among ones alike within a level of noise, the one at
// `preferred` or nearest it (a still picture: counting decides).
std::size_t BestMatch(const std::vector<QImage>& candidates, const QImage& wanted,
                      std::size_t preferred);
