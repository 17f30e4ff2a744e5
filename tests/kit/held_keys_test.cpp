// The keys held (kit_key_down()): special keys and character keys as the windows saw them go down
// and up, whatever input the program asked for; the shortcuts hold no key; and in replays the
// answers at every event are the recorded run's, from runs recorded with keys already held.
#include "script_fixture.h"

#include "src/keys.h"

#include <random>

namespace veldo::script_test {
namespace {

using HeldKeysTest = ScriptTest;

// Every code's answer, 0..130: the keys' codes and some no key has.
std::vector<int> answers() {
  std::vector<int> all;
  for (int code = 0; code <= 130; ++code)
    all.push_back(kit_key_down(code));
  return all;
}

TEST_F(HeldKeysTest, KeysAreHeldFromTheirPressToTheirReleaseWhateverTheProgramAskedFor) {
  for (int flags : {0, int{VELDO_INPUT_KEYS}, int{VELDO_INPUT_ALL}}) {
    SCOPED_TRACE(::testing::Message() << "input asked for " << flags);
    open_kit();
    kit_enable_input(flags);
    EXPECT_EQ(kit_key_down(VELDO_KEY_LEFT), 0);
    headless::special_key_down(VELDO_KEY_LEFT);
    headless::key_down('W', 'w');
    // A program that did not ask for special keys sees the character first.
    Event e = await_event();
    if (flags != 0) {
      EXPECT_EQ(e.kind, VELDO_KEY_PRESS);
      e = await_event();
    }
    EXPECT_EQ(e, key('w'));
    EXPECT_EQ(kit_key_down(VELDO_KEY_LEFT), 1);
    EXPECT_EQ(kit_key_down('w'), 1);
    EXPECT_EQ(kit_key_down('W'), 1); // a letter in either case
    EXPECT_EQ(kit_key_down(VELDO_KEY_RIGHT), 0);
    headless::special_key_up(VELDO_KEY_LEFT);
    click(0, 0);
    while (await_event().kind != VELDO_MOUSE) {
    }
    EXPECT_EQ(kit_key_down(VELDO_KEY_LEFT), 0);
    EXPECT_EQ(kit_key_down('w'), 1);
    headless::key_up('W');
    click(0, 0);
    EXPECT_EQ(await_event().kind, VELDO_MOUSE);
    EXPECT_EQ(kit_key_down('w'), 0);
  }
}

TEST_F(HeldKeysTest, ACharacterKeyIsTheCharacterItTypedAndAShortcutHoldsNoKey) {
  // Shift+1 types '!': the key is '!' until it comes up, even when Shift is let go first.
  headless::key_down('1', '!');
  EXPECT_EQ(await_event(), key('!'));
  EXPECT_EQ(kit_key_down('!'), 1);
  EXPECT_EQ(kit_key_down('1'), 0);
  headless::ctrl_shortcut('H'); // Halt: no key held for the program
  headless::key_down(' ', ' ');
  EXPECT_EQ(await_event(), key(' '));
  EXPECT_EQ(kit_key_down('h'), 0);
  EXPECT_EQ(kit_key_down(' '), 1);
  headless::key_up('1');
  headless::key_up(' ');
  type_key('z');
  EXPECT_EQ(await_event(), key('z'));
  std::vector<int> held(131, 0);
  held['z'] = held['Z'] = 1;
  EXPECT_EQ(answers(), held);
}

TEST_F(HeldKeysTest, CodesNoKeyHasAreNeverHeld) {
  for (const SpecialKey& special : SPECIAL_KEYS)
    headless::special_key_down(special.key);
  for (int c = 32; c <= 126; ++c)
    headless::key_down(0x100 + c, static_cast<unsigned>(c));
  kit_enable_input(VELDO_INPUT_KEYS);
  // Each special key's press, the characters of Escape, Enter, Tab and Backspace, and 95 more.
  for (int i = 0; i < 25 + 4 + 95; ++i)
    await_event();
  for (int code : {0, 26, 31, 127, 128, 255, -1, -97, INT_MIN, INT_MAX})
    EXPECT_EQ(kit_key_down(code), 0) << code;
  for (int code = 1; code <= 25; ++code)
    EXPECT_EQ(kit_key_down(code), 1) << code;
  for (int code = 32; code <= 126; ++code)
    EXPECT_EQ(kit_key_down(code), 1) << code;
}

TEST_F(HeldKeysTest, KeysHeldWhenTheKeyboardGoesElsewhereAreLetGo) {
  for (bool in_log_window : {false, true}) {
    open_kit();
    kit_enable_input(VELDO_INPUT_KEYS | VELDO_INPUT_RELEASES);
    headless::special_key_down(VELDO_KEY_LEFT, in_log_window);
    headless::key_down('W', 'w', in_log_window);
    EXPECT_EQ(await_event().kind, VELDO_KEY_PRESS);
    EXPECT_EQ(await_event(), key('w'));
    EXPECT_EQ(kit_key_down(VELDO_KEY_LEFT) + kit_key_down('w'), 2);
    // Their releases happen in another window; the kit lets them go when it loses the keyboard,
    // and a program that asked for releases gets them.
    headless::lose_focus(in_log_window);
    EXPECT_EQ(await_event(), (Event{VELDO_KEY_RELEASE, 0, 0, VELDO_KEY_LEFT}));
    EXPECT_EQ(kit_key_down(VELDO_KEY_LEFT), 0);
    click(0, 0);
    EXPECT_EQ(await_event().kind, VELDO_MOUSE);
    EXPECT_EQ(answers(), std::vector<int>(131, 0));
  }
}

// ---- In scripts -------------------------------------------------------------------------------

TEST_F(HeldKeysTest, TheKeysHeldAreRecordedOnlyWhereTheEventsDoNotSayThem) {
  kit_enable_input(VELDO_INPUT_KEYS | VELDO_INPUT_RELEASES);
  kit_key_down(VELDO_KEY_UP); // the program asks
  headless::special_key_down(VELDO_KEY_RIGHT);
  await_event();
  headless::choose_menu(MENU_RECORD);
  headless::special_key_down(VELDO_KEY_UP); // as its press says: no line
  await_event();
  headless::special_key_up(VELDO_KEY_UP);
  await_event();
  headless::key_down('A', 'a');
  await_event();
  headless::key_up('A'); // a character key let go: no event says it
  click(1, 1);
  await_event();
  headless::choose_menu(MENU_RECORD);
  await_live_event();
  EXPECT_EQ(script_text(), "VELDO_ALL_HELD(2, 3);\nVELDO_DOWN(2);\nVELDO_UP(2);\nVELDO_KBD(97);\n"
                           "VELDO_ALL_HELD(3);\nVELDO_MOUSE(1, 1);\n");
}

// Random runs of key presses and releases, character keys among them, with keys already held when
// the recording starts, for programs that asked for every kind of key input or none: played back
// in a new kit, every event comes with the recorded run's answers for every code.
TEST_F(HeldKeysTest, RecordedRunsAnswerTheSameInPlayback) {
  const char characters[] = {'a', 'q', 'Z', '1', '!', ' ', '/'};
  for (unsigned seed = 1; seed <= 120; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    std::mt19937 choose(seed);
    const int flags[] = {0, VELDO_INPUT_KEYS, VELDO_INPUT_KEYS | VELDO_INPUT_RELEASES};
    const int asked = flags[seed % 3];
    open_kit();
    kit_enable_input(asked);
    kit_set_animation(VELDO_RUN);
    kit_key_down(0);
    std::vector<unsigned> down; // the key codes held, for releases to choose from
    std::vector<std::vector<int>> live;
    const int before = static_cast<int>(choose() % 5);
    const int length = before + 1 + static_cast<int>(choose() % 40);
    // Every input has been taken when the kit has nothing left to do but wait for a tick.
    auto take_the_rest = [&live] {
      auto idle = std::make_shared<bool>(false);
      headless::set_idle_handler([idle] { *idle = true; });
      while (!*idle) {
        await_event();
        live.push_back(answers());
      }
      headless::set_idle_handler(nullptr);
    };
    for (int i = 0; i < length; ++i) {
      // The recording starts with the keys held so far, and with nothing else still to come.
      if (i == before) {
        take_the_rest();
        live.clear();
        headless::choose_menu(MENU_RECORD);
      }
      switch (choose() % 5) {
      case 0: {
        const SpecialKey& special = SPECIAL_KEYS[choose() % std::size(SPECIAL_KEYS)];
        headless::special_key_down(special.key);
        down.push_back(special.platform_code);
        break;
      }
      case 1: {
        const char c = characters[choose() % std::size(characters)];
        const unsigned code = c == '!' ? '1' : static_cast<unsigned>(std::toupper(c));
        headless::key_down(code, static_cast<unsigned char>(c));
        down.push_back(code);
        break;
      }
      case 2:
        if (!down.empty()) {
          const size_t which = choose() % down.size();
          headless::key_up(down[which]);
          down.erase(down.begin() + static_cast<long>(which));
        }
        break;
      case 3:
        click(0, 0);
        break;
      default:
        break; // a tick
      }
      await_event();
      if (i >= before)
        live.push_back(answers());
    }
    take_the_rest();
    headless::choose_menu(MENU_RECORD);
    await_live_event();

    open_kit();
    kit_enable_input(asked);
    // Keys held live during the playback count for nothing in it.
    headless::choose_menu(MENU_PLAYBACK);
    headless::special_key_down(VELDO_KEY_F5);
    headless::key_down('M', 'm');
    std::vector<std::vector<int>> played;
    for (;;) {
      await_live_event();
      // The call that finds the end of the script returns live input.
      if (!kit.playing_back)
        break;
      played.push_back(answers());
    }
    ASSERT_EQ(played, live) << script_text();
  }
}

TEST_F(HeldKeysTest, AHeldKeysLineWithACodeNoKeyHasEndsPlaybackAndIsUsedUp) {
  write_script("VELDO_ALL_HELD(97);\nVELDO_MOUSE(1, 2);\nVELDO_ALL_HELD(3, 200);\nVELDO_KBD(120);\n"
               "VELDO_ALL_HELD(99999999999999999999);\nVELDO_MOUSE(3, 4);\nVELDO_ALL_HELD();\n"
               "VELDO_MOUSE(5, 6);\n");
  headless::choose_menu(MENU_PLAYBACK);
  EXPECT_EQ(await_event(), mouse(1, 2));
  EXPECT_EQ(kit_key_down('a'), 1);
  EXPECT_EQ(await_live_event(), key('~'));
  EXPECT_FALSE(kit.playing_back);
  headless::choose_menu(MENU_PLAYBACK);
  EXPECT_EQ(await_event(), key('x'));
  EXPECT_EQ(kit_key_down('a'), 1);
  EXPECT_EQ(kit_key_down('x'), 1);
  EXPECT_EQ(await_live_event(), key('~'));
  EXPECT_FALSE(kit.playing_back);
  headless::choose_menu(MENU_PLAYBACK);
  EXPECT_EQ(await_event(), mouse(3, 4));
  EXPECT_EQ(await_event(), mouse(5, 6));
  EXPECT_EQ(answers(), std::vector<int>(131, 0));
}

} // namespace
} // namespace veldo::script_test
