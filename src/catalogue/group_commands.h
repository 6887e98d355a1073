// The new-group and delete-group commands, with their questions and messages through the
// front end.
#pragma once

#include <string>

namespace brindle {

class TKnowledgeBase;
class TGroupCatalogue;
class TFrontEnd;

// The new-group dialog's OK: false, after its message, for an empty name or folder, a name
// or folder already taken, or a folder the file system refuses (the dialog then stays open).
// Both are trimmed first. The folder is made here, before anything names it.
bool CheckNewGroup(const TGroupCatalogue& catalogue, const std::string& name,
                   const std::string& folder, TFrontEnd& frontEnd);

// After the dialog's OK: under the write lock, loads the groups as the file holds them now,
// checks the name and folder again (another program may have taken them), adds the group's
// section and selects the new group (which creates its folder). False, after its message,
// when the table is full or the name or folder was taken meanwhile.
bool CreateGroup(TKnowledgeBase& kb, const std::string& name, const std::string& folder,
                 const std::string& codeLanguage = {});

// Under the write lock, over the groups file as it is now: the group named `name` gets
// `codeLanguage` ("" none) as the language its posts' code is coloured in. False when no
// group has that name any more. Throws EFileError when the file cannot be written.
bool SetGroupCodeLanguage(TKnowledgeBase& kb, const std::string& name,
                          const std::string& codeLanguage);

struct TDeletedRecord;
class TWriteLock;

// Adds a deleted group back under the write lock: its trash entries go back where they were
// and its section (name, folder and settings as they were) is appended to the groups file.
// False, after a message, when the table is full, its name or folder is taken now, or its
// entries cannot be moved back. The caller selects it and tells the front end.
bool AddGroupBack(TKnowledgeBase& kb, const TWriteLock& lock, const TDeletedRecord& record);

// Finishes the group deletions a killed writer cut short after the group's folder (or library
// pair) went to the trash and before its section left the groups file: a group whose
// deletion record finds every entry in the trash, whose section is still the recorded one and
// whose storage is gone (nothing at the entries' places, or an empty folder that a start made
// again) loses its section, and the front end is told; the group comes back from the deleted
// list like any other. Nothing else is touched: a group whose folder holds anything stays.
// Call it under a lock whose holder before was killed (TWriteLock::PreviousHolderDied). The
// table is loaded again when no group is selected yet (a start); otherwise the file changed as
// by another writer. Never throws: what cannot be done now is left.
void FinishCutGroupDeletes(TKnowledgeBase& kb, const TWriteLock& lock);

// Who answers the arithmetic question before a group is deleted.
enum class TAnswerCheck {
  Ask,               // the front end's text prompt asks it
  AlreadyConfirmed,  // the user confirmed beforehand (brindle-cli --yes)
};

// Deletes the current group: two Yes/No questions, the refusal for the sharing group, the
// arithmetic question, the group's folder (or library pair) to the trash, then its section
// of the groups file (every other line stays), and group 1 is selected. Returns true when
// the group was deleted.
bool DeleteCurrentGroup(TKnowledgeBase& kb, TAnswerCheck check = TAnswerCheck::Ask);

// Options › "Use this group for shared posts": after a question that says the group becomes
// read-only, the current group gets the category "Share" in the groups file (under the write
// lock, over the file as it is then) and any other group that had it loses it; the group is
// then selected again in its new kind. False when asked nothing (no group, a parked or "Sys"
// group, the sharing group already: a message says why) or when the user said No.
bool MakeCurrentGroupSharing(TKnowledgeBase& kb);

}  // namespace brindle
