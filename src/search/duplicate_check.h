// The duplicate check of the current group ("Check Duplicate Posts"): every post's
// fingerprint is compared with those of the posts before it. A post whose fingerprint was
// seen before is a duplicate: the topic list's hits get (earlier index, 0) and (its index, 1),
// and the filtered view shows the pairs. Progress goes to the status line, one text per post, and
// the count of duplicates at the end.
//
// Runs on the calling thread as the knowledge base's long operation, with the pacing of the
// search (TSearchPacing);
// post files of a folder group are read and fingerprinted ahead on worker threads.
#pragma once

#include "search/topic_search.h"

namespace brindle {

class TFingerprinter;
class TKnowledgeBase;

// Throws "SDecomp: Data Error!" before the first post when the dictionary file is corrupt,
// and the library's errors for a parked post that does not decode. False, with nothing done,
// while another long operation runs.
bool CheckDuplicates(TKnowledgeBase& kb, TFingerprinter& fingerprinter,
                     const TSearchPacing& pacing = {});

}  // namespace brindle
