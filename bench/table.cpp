/*
 * Reduces paired timings to medians and ratios, formats them as text in a Row, and prints the rows
 * as a Markdown table with notes below. The verdict is taken from the numbers before they become
 * text; printTable only lays out finished strings.
 */
#include "table.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "support.h"

namespace {

// The member pointer picks the figure, so wall time and CPU time share this one loop.
std::vector<double> valuesOf(const std::vector<Outcome>& outcomes, double Outcome::*field) {
  std::vector<double> values;
  values.reserve(outcomes.size());
  for (const auto& outcome : outcomes) values.push_back(outcome.*field);
  return values;
}

// Run i of kiln is divided by run i of the peer, so both lists must be in pair order and kiln must
// have at least as many runs as peer.
std::vector<double> ratiosOf(const Pairs& pairs) {
  std::vector<double> values;
  for (std::size_t i = 0; i < pairs.peer.size(); ++i) values.push_back(pairs.kiln[i].seconds / pairs.peer[i].seconds);
  return values;
}

// The quotient here is one median over the other, unlike the ratio columns, which come from the
// ratio of each pair.
std::string cpuNoteOf(const Pairs& pairs) {
  const double peerCpu = median(valuesOf(pairs.peer, &Outcome::cpuSeconds));
  const double kilnCpu = median(valuesOf(pairs.kiln, &Outcome::cpuSeconds));
  return "CPU time (user + system, children included), medians: peer " + formatTime(peerCpu) + ", kiln " +
         formatTime(kilnCpu) + format(", kiln / peer %.3f", kilnCpu / peerCpu);
}

}  // namespace

// Takes its own copy because it sorts. The list must hold at least one value; an even count
// averages the middle two, so {10, 1, 4, 2} gives 3.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double medianSeconds(const std::vector<Outcome>& outcomes) { return median(valuesOf(outcomes, &Outcome::seconds)); }

// 12.5 gives "12.50 s", 0.25 gives "250.0 ms" and 0.004 gives "4.00 ms"; 9.5 is still below the
// first limit and gives "9500.0 ms".
std::string formatTime(double seconds) {
  if (seconds >= 10) return format("%.2f s", seconds);
  if (seconds >= 0.01) return format("%.1f ms", seconds * 1e3);
  return format("%.2f ms", seconds * 1e3);
}

std::string ratioGoal(double goal) { return format("ratio ≤ %.2f", goal); }

Row namedRow(int number, std::string what, std::string peer) {
  Row row;
  row.number = number;
  row.what = std::move(what);
  row.peer = std::move(peer);
  return row;
}

Row ratioRow(int number, std::string what, std::string peer, const Pairs& pairs, double goal) {
  const std::vector<double> ratios = ratiosOf(pairs);
  // The median of the ratios can differ from the ratio of the printed times: peer 1, 2, 3 and kiln
  // 2, 3, 1 give 1.5, though both median times are 2.
  const double ratio = median(ratios);
  Row row = namedRow(number, std::move(what), std::move(peer));
  row.peerTime = formatTime(medianSeconds(pairs.peer));
  row.kilnTime = formatTime(medianSeconds(pairs.kiln));
  row.ratioMedian = format("%.3f", ratio);
  row.ratioMin = format("%.3f", *std::min_element(ratios.begin(), ratios.end()));
  row.ratioMax = format("%.3f", *std::max_element(ratios.begin(), ratios.end()));
  row.goal = ratioGoal(goal);
  // Compares the unrounded ratio, so 1.0004 against a goal of 1 prints as 1.000 and still says NO.
  row.met = ratio <= goal ? "yes" : "NO";
  row.cpuNote = cpuNoteOf(pairs);
  return row;
}

Row notRunRow(int number, std::string what, std::string peer, std::string goal, const std::string& reason) {
  Row row = namedRow(number, std::move(what), std::move(peer));
  row.goal = std::move(goal);
  row.met = "not run: " + reason;
  return row;
}

void printTable(const std::vector<Row>& rows, const std::vector<std::string>& notes) {
  std::printf("| # | kiln | peer | peer time | kiln time | ratio median | ratio min | ratio max | goal | met |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
  for (const Row& r : rows) {
    std::printf("| %d | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", r.number, r.what.c_str(), r.peer.c_str(),
                r.peerTime.c_str(), r.kilnTime.c_str(), r.ratioMedian.c_str(), r.ratioMin.c_str(), r.ratioMax.c_str(),
                r.goal.c_str(), r.met.c_str());
  }
  // The blank line ends the Markdown table, so the text below is not read as another row.
  std::printf("\n");
  std::printf("cores online: %ld; ratio = kiln / peer per pair, times are medians of the counted runs.\n",
              sysconf(_SC_NPROCESSORS_ONLN));
  std::printf(
      "Rows 1-5 time process against process (spawn to reaped exit, both sides): rm and cp cannot be timed\n"
      "inside their own process, so kiln's file operations run in kiln_bench_ops, one operation per process,\n"
      "and both sides pay one process start.\n");
  // Rows that did not come from ratioRow have no CPU note unless their maker set one, and are
  // skipped.
  for (const Row& r : rows) {
    if (!r.cpuNote.empty()) std::printf("row %d: %s\n", r.number, r.cpuNote.c_str());
  }
  for (const std::string& note : notes) std::printf("%s\n", note.c_str());
}
