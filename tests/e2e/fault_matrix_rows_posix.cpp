// The fault matrix's rows that only POSIX systems can play: a file size limit that makes the save
// fail part-way, a FIFO in place of the MSD database, and a configuration that is a link to a
// device that never ends.

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include "fault_matrix.h"

namespace dedado::test {
namespace {

const FaultRow POSIX_ROWS[] = {
    {.name = "SaveCannotWrite",
     .fault =
         [](FaultMatrix& m) {
           // A disk that takes only 100 KiB more of a file: the write fails part-way.
           struct rlimit before {};
           getrlimit(RLIMIT_FSIZE, &before);
           const auto previous = std::signal(SIGXFSZ, SIG_IGN);
           struct rlimit small = before;
           small.rlim_cur = 100 * 1024;
           setrlimit(RLIMIT_FSIZE, &small);
           EXPECT_EQ(m.writeState(POLL, 1), VPI_DONE);
           setrlimit(RLIMIT_FSIZE, &before);
           std::signal(SIGXFSZ, previous);
           EXPECT_TRUE(standin::host::logged("DedADO: Can not save Bristol database (write of " +
                                             m.tempName() + " failed), QelMSD.dat kept"));
           EXPECT_FALSE(std::filesystem::exists(m.tempName()));
         }},
    {.name = "UnreadableDatabase",
     .beforeStart = [](FaultMatrix&) { ASSERT_EQ(mkfifo("QelMSD.dat", 0600), 0); }},
    {.name = "HostileConfiguration",
     .beforeStart =
         [](FaultMatrix&) {
           std::filesystem::remove("dedADO.int");
           std::filesystem::create_symlink("/dev/zero", "dedADO.int");
         }},
};

INSTANTIATE_TEST_SUITE_P(PosixRows, FaultMatrix, ::testing::ValuesIn(POSIX_ROWS),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace dedado::test
