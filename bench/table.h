#pragma once

// The table the benchmark prints: one row per measurement with its figures
// as text, then the notes under it.

#include <string>
#include <vector>

#include "process.h"

struct Row {
  int number = 0;
  std::string what;
  std::string peer;
  std::string peerTime = "—";
  std::string kilnTime = "—";
  std::string ratioMedian = "—";
  std::string ratioMin = "—";
  std::string ratioMax = "—";
  std::string goal;
  std::string met;
  std::string cpuNote;  // the CPU time beside the wall time, for the notes under the table
};

double median(std::vector<double> values);

// The median wall time of the runs.
double medianSeconds(const std::vector<Outcome>& outcomes);

// Seconds in the unit and precision the table uses for that size.
std::string formatTime(double seconds);

// The goal column of a ratio row.
std::string ratioGoal(double goal);

// A row with its number, what kiln runs and the peer, every figure "—".
Row namedRow(int number, std::string what, std::string peer);

// The row of the pairs: their median times, the median, least and largest
// ratio kiln / peer, met when the median ratio is at most the goal, and the
// CPU times of both sides for the notes.
Row ratioRow(int number, std::string what, std::string peer, const Pairs& pairs, double goal);

// A row that was not measured, with the reason in its last column.
Row notRunRow(int number, std::string what, std::string peer, std::string goal, const std::string& reason);

// The rows in the order given, the method under them, then each row's CPU
// note and the notes.
void printTable(const std::vector<Row>& rows, const std::vector<std::string>& notes);
