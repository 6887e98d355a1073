/*
 * Checks how a post name becomes a web address: its number, without prefix and leading zeros, is
 * appended to the group's BasePage. A group without a BasePage gives a message instead.
 */
#include "sharing/web_pages.h"

#include "share_fixture.h"

namespace brindle::test {
namespace {

TEST_F(TShareTest, OpenPageAppendsThePostNumberToTheBasePage) {
  WriteBytes(home / "Brindle.ini",
             "[Forum]\r\nFolder=Forum\r\nBasePage=http://bbs.example/view?id=\r\n"
             "[Notes]\r\nFolder=Notes\r\n");
  auto kb = StartKb(1);
  for (const char* name : {"S_000412", "tip_0012", "12", " C_000007 ", "plain"}) {
    piOpenPageClick(*kb, name);
  }
  piOpenPageClick(*kb, "");  // no selection
  // Five addresses for six calls: "S_000412" gives 412, " C_000007 " gives 7 despite the spaces,
  // "plain" has no digits and gives 0, and the empty name opens nothing.
  EXPECT_EQ(frontEnd.opened, (std::vector<std::string>{
                                 "http://bbs.example/view?id=412", "http://bbs.example/view?id=12",
                                 "http://bbs.example/view?id=12", "http://bbs.example/view?id=7",
                                 "http://bbs.example/view?id=0"}));
  kb->SelectGroupByNumber(2);
  piOpenPageClick(*kb, "tip_0001");
  EXPECT_EQ(frontEnd.messages,
            std::vector<std::string>{"Did not specify BBS URL, can not open the page."});
  EXPECT_EQ(frontEnd.opened.size(), 5u);
}

}  // namespace
}  // namespace brindle::test
