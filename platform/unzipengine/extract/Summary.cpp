#include "extract/Summary.h"

#include <string>

namespace crvx {

void Summarize(const Tally& tally, uint32_t lSeen, bool bTestOnly, bool bStopped, const UnzipOptions& options,
               EngineCallbacks& callbacks, Reporter& reporter)
{
    callbacks.Results.MembersSeen = lSeen;
    callbacks.Results.MembersDone = tally.done;
    callbacks.Results.MembersSkipped = tally.skipped;
    callbacks.Results.MembersFailed = tally.failed;
    std::string line;
    if (bStopped) {
        const uint32_t handled = tally.done + tally.skipped + tally.failed + tally.uncounted;
        line = "stopped after " + std::to_string(handled) + " of " + std::to_string(lSeen) +
               (lSeen == 1 ? " member: " : " members: ");
    }
    // A test counts every member it read, the damaged ones too.
    const uint32_t counted = bTestOnly ? tally.done + tally.failed : tally.done;
    line += std::to_string(counted) + (counted == 1 ? " file " : " files ");
    if (bTestOnly)
        line += tally.failed ? "tested, " + std::to_string(tally.failed) + " with errors" : "tested, no errors";
    else
        line += std::string("extracted to ") +
                (options.ExtractFolder && *options.ExtractFolder ? options.ExtractFolder : ".");
    if (tally.skipped)
        line += ", " + std::to_string(tally.skipped) + " skipped";
    if (tally.failed && !bTestOnly)
        line += ", " + std::to_string(tally.failed) + " failed";
    reporter.Summary(line);
}

}  // namespace crvx
