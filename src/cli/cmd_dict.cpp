// brindle-cli dict build WORDLIST -o FILE | dict dump FILE
#include "cli/cli_session.h"
#include "fingerprint/keyword_dictionary.h"
#include "util/files.h"

namespace brindle::cli {
namespace {

int Build(TCliContext& context) {
  const auto& args = context.args;
  // "-o" is accepted only between the two names, as in words.txt -o out.dat.
  if (args.size() != 3 || args[1] != "-o")
    throw TUsageError{"give WORDLIST -o FILE"};
  // The list is read and converted before the output is touched, so an unreadable word list leaves
  // an existing dictionary as it was.
  const std::string text = DictionaryTextFromWordList(ReadInput(args[0]));
  WriteFileStr(EncodeDictionary(text), args[2]);
  return kExitOk;
}

int Dump(TCliContext& context) {
  if (context.args.size() != 1)
    throw TUsageError{"give one dictionary file"};
  // The decoded bytes go out unchanged, and "-" takes the dictionary from standard input.
  WriteOutput(DecodeDictionary(ReadInput(context.args[0])));
  return kExitOk;
}

const TCommandRegistration build{
    {"dict build", "WORDLIST -o FILE   (a keyword dictionary MD5Data.dat from a word list)",
     Build}};
const TCommandRegistration dump{
    {"dict dump", "FILE   (the entries of a keyword dictionary)", Dump}};

}  // namespace
}  // namespace brindle::cli
