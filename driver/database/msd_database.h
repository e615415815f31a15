#pragma once
// The MSD database file "QelMSD.dat": the gate table saved as 32768 packed 12-byte records,
// record n for gate id n, so that MSDs learnt before a restart serve after it.

#include "platform/file_system.h"
#include "state/vpi_state.h"

namespace dedado {

inline constexpr char MSD_DATABASE_FILE[] = "QelMSD.dat";

// The temporary file a save of this instance writes before it puts it in place: "QelMSD.dat."
// with the process id and the instance block's address, a name no other live save can have.
struct MsdTempName {
  char text[48];
};
MsdTempName msdTempName(const VpiState& state);

// Writes the whole gate table to a temporary file of this save's own, created new next to
// "QelMSD.dat", and puts it in place of the old file only once it is complete and on the disk:
// a failed or interrupted save leaves the old file whole and removes its own temporary file.
// Every failure is logged. Instances sharing one directory share one "QelMSD.dat": the last save
// wins.
void saveMsdDatabase(const VpiState& state);
void saveMsdDatabase(const VpiState& state, const platform::FileSystem& files);

// Lays the file's records over the gate table: 1 when the file was opened, 0 when not (missing,
// not a regular file, or unreadable). A short file fills the gates it covers (a record cut short
// only its first bytes); the rest keep their values. Bytes beyond 32768 records are ignored.
int loadMsdDatabase(VpiState& state);
int loadMsdDatabase(VpiState& state, const platform::FileSystem& files);

}  // namespace dedado
