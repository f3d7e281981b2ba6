// What the plain survey of the cube (candidate_order.cpp) and its x86-64
// forms (candidate_order_x86.cpp) share, and those forms: the same
// findings as the plain survey, row by row.
#pragma once

#include <array>
#include <cstdint>

#include "picture/classic/candidate_order.h"

namespace pictorix::candidate_survey {

inline constexpr int kRowCells = CandidateOrder::kRowCells;

// Cells are given in bands of counts, the fullest band first: a band holds
// the cells with at least its floor and less than the floor of the band
// before. Most pictures fill both palettes after a few dozen candidates,
// well within the first band, which the survey of the cube gathers on its
// way; near the base colours, where no candidate suits the 16-colour
// palette, every band is used.
inline constexpr std::array<int, 3> kBandFloors = {8, 2, 1};

// Bit k of a row's mask stands for cell row + k.
using RowMask = std::uint32_t;

// Where a survey puts what it finds: the rows in which counting left
// anything, and the rows that hold cells of the first band, each with a
// mask of those cells.
struct SurveyFindings {
  std::uint16_t* rows;
  std::uint16_t* bandRows;
  RowMask* bandMasks;
};
struct SurveyCounts {
  int rows = 0;
  int bandRows = 0;
};

// Written without a branch for the band: its place is filled and then kept
// or not.
inline void RecordRow(const SurveyFindings& findings, SurveyCounts& counts, int row,
                      RowMask firstBand) {
  findings.rows[counts.rows++] = static_cast<std::uint16_t>(row);
  findings.bandRows[counts.bandRows] = static_cast<std::uint16_t>(row);
  findings.bandMasks[counts.bandRows] = firstBand;
  counts.bandRows += firstBand != 0;
}

}  // namespace pictorix::candidate_survey

namespace pictorix::x86 {

using candidate_survey::RowMask;
using candidate_survey::SurveyCounts;
using candidate_survey::SurveyFindings;

// For each of `count` rows (cell numbers of their first cells), the mask
// of its cells with at least `floor` (1 or more) and less than `ceiling`.
void RowsInBandSse2(const std::int16_t* cells, const std::uint16_t* rows, int count, int floor,
                    int ceiling, RowMask* masks);
// The survey of the whole cube.
SurveyCounts SurveySse2(const std::int16_t* cells, const SurveyFindings& findings);
SurveyCounts SurveyAvx2(const std::int16_t* cells, const SurveyFindings& findings);

}  // namespace pictorix::x86
