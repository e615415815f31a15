#pragma once
// What was built: the project's version and build type, and the commit it was built from.

namespace dedado::tools {

const char* buildCommit();  // `git describe --always --dirty` of the source tree, at build time
const char* buildVersion();
const char* buildType();

}  // namespace dedado::tools
