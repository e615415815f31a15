#pragma once
// What the stand-ins keep of the calls the module makes. By default every call is recorded until
// the next reset, for tests to read back: each pause, each window-message drain, each message wait
// and receive with its arguments, each message an RTU was handed. A host that runs for days and
// reads what it needs as it goes (the dedado command) turns these call details off; the stand-ins
// then keep only the records such a host takes (the log, the values handed over, the status
// reports, the messages sent and received, the plant's happenings), each until the host forgets
// it. Counts of calls are kept either way.

namespace standin {

void keepCallDetails(bool on);
bool keepsCallDetails();

}  // namespace standin
