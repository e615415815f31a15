// The MSD database file: CPU and wall time of a whole save (32768 records encoded in chunks on the
// stack, written, put on the disk and renamed into place) against the two fsync calls of a save
// alone, and of a whole load. Runs in a directory of its own under the system's temporary
// directory, so the disk is the one that directory lives on.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "database/msd_database.h"
#include "database/msd_records.h"
#include "host/host_runtime.h"
#include "state/tables.h"
#include "support/fresh_directory.h"
#include "support/instance_block.h"

namespace {

using namespace dedado;

void fillTable(VpiState& state) {
  resetTables(state);
  for (std::uint32_t id = 0; id < GATE_TABLE_SIZE; ++id) {
    state.gates[id].rtuAddress = static_cast<std::uint16_t>(id % 200 + 1);
    state.gates[id].msd = static_cast<std::uint16_t>(id + 1);
    state.gates[id].dbVersion = 7;
    state.gates[id].value = id * 2654435761u;
  }
}

void saveWholeTable(benchmark::State& run) {
  test::FreshDirectory directory;
  standin::host::reset();
  test::InstanceBlock instance;
  VpiState* const block = &instance.state();
  fillTable(*block);
  for (auto _ : run) {
    saveMsdDatabase(*block);
    standin::host::clearLog();
  }
  run.SetBytesProcessed(run.iterations() * static_cast<std::int64_t>(MSD_FILE_SIZE));
}
BENCHMARK(saveWholeTable)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The two fsync calls a save cannot do without, alone: the data of a file of the table's size,
// then its directory. The file is written (untimed) before each.
void twoFsyncsAlone(benchmark::State& run) {
  test::FreshDirectory directory;
  const std::vector<std::uint8_t> bytes(MSD_FILE_SIZE, 0x5A);
  for (auto _ : run) {
    run.PauseTiming();
    const int fd = ::open("plain", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      run.SkipWithError("cannot write the file");
      break;
    }
    run.ResumeTiming();
    fsync(fd);
    const int dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    fsync(dir);
    run.PauseTiming();
    ::close(dir);
    ::close(fd);
    ::unlink("plain");
    run.ResumeTiming();
  }
}
BENCHMARK(twoFsyncsAlone)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void loadWholeTable(benchmark::State& run) {
  test::FreshDirectory directory;
  standin::host::reset();
  test::InstanceBlock instance;
  VpiState* const block = &instance.state();
  fillTable(*block);
  saveMsdDatabase(*block);
  for (auto _ : run) {
    benchmark::DoNotOptimize(loadMsdDatabase(*block));
    standin::host::clearLog();
  }
  run.SetBytesProcessed(run.iterations() * static_cast<std::int64_t>(MSD_FILE_SIZE));
}
BENCHMARK(loadWholeTable)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

namespace {

// The user-space part alone: encoding every record, and decoding them back, with no file.
void encodeAndDecodeOnly(benchmark::State& run) {
  test::InstanceBlock instance;
  VpiState* const block = &instance.state();
  fillTable(*block);
  std::vector<std::uint8_t> bytes(MSD_FILE_SIZE);
  for (auto _ : run) {
    encodeMsdRecords(block->gates, bytes);
    MsdFileDecoder decoder(block->gates);
    decoder.feed(bytes);
    benchmark::DoNotOptimize(decoder.finish());
  }
}
BENCHMARK(encodeAndDecodeOnly)->Unit(benchmark::kMillisecond);

}  // namespace
