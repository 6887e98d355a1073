// brindle-cli fingerprint FILE... | keywords FILE
#include "cli/cli_session.h"
#include "fingerprint/fingerprint.h"
#include "util/files.h"
#include "util/strtools.h"

namespace brindle::cli {
namespace {

// The dictionary beside the program, as the program reads it.
TFingerprinter ProgramFingerprinter() {
  return TFingerprinter(DataFilePath("MD5Data.dat"));
}

int Fingerprint(TCliContext& context) {
  if (context.args.empty())
    throw TUsageError{"give one or more files (\"-\": standard input)"};
  // One fingerprinter serves all files of the command, so it is constructed once, not per file.
  TFingerprinter fingerprinter = ProgramFingerprinter();
  for (const std::string& file : context.args) {
    // Trimmed before hashing, so that blank space around a post, such as a final line break, does
    // not alter its fingerprint.
    const std::string text = Trim(ReadInput(file));
    // Written file by file: when a later file cannot be read, ReadInput throws, but the lines of
    // the earlier ones are already out.
    WriteOutput(fingerprinter.PostFingerprint(text) + "\t" + file + "\n");
  }
  return kExitOk;
}

int Keywords(TCliContext& context) {
  if (context.args.size() != 1)
    throw TUsageError{"give one file (\"-\": standard input)"};
  // The text is passed on untrimmed here, unlike in Fingerprint.
  WriteOutput(ProgramFingerprinter().KeywordText(ReadInput(context.args[0])));
  return kExitOk;
}

const TCommandRegistration fingerprint{
    {"fingerprint", "FILE...   (the post fingerprint of each file; - reads standard input)",
     Fingerprint}};
const TCommandRegistration keywords{{"keywords", "FILE   (the keyword text of a post)", Keywords}};

}  // namespace
}  // namespace brindle::cli
