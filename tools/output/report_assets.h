#pragma once
// The report page's own style and script, written into every page: nothing is fetched.

namespace dedado::tools {

extern const char* const REPORT_STYLE;
// Shows the value under the pointer on a trend, searches the timeline, opens the gates' groups
// for printing, and marks the page ready (`data-ready` on <html>) once it has checked that every
// trend carries its series: a page whose script fails is never marked ready.
extern const char* const REPORT_SCRIPT;

}  // namespace dedado::tools
