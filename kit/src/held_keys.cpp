// The keys held: what kit_key_down() answers. The kit follows every key going down and up in its
// windows, whatever input the program asked for; a scripted event brings the keys as the script
// has them instead, so that a replay answers as the recorded run did.
#include "keys.h"
#include "kit_internal.h"

#include "veldo/kit.h"

#include <iterator>

namespace veldo {

namespace {

constexpr int FIRST_CHARACTER_KEY = 32;
constexpr int LAST_CHARACTER_KEY = 126;

// A character key is known by the character it typed; a letter by its lower case, whether or not
// Shift was held.
int character_key(int character) {
  if (character >= 'A' && character <= 'Z')
    return character - 'A' + 'a';
  return character;
}

bool is_character_key(int code) {
  return code >= FIRST_CHARACTER_KEY && code <= LAST_CHARACTER_KEY;
}

} // namespace

int kit_held_key_index(int code) {
  if (special_key(code) != nullptr)
    return code;
  return is_character_key(code) ? character_key(code) : 0;
}

void kit_held_key_down(uintptr_t key_code) {
  HeldKeys& held = kit.held_keys;
  if (int key = special_key_of_platform_code(key_code); key != 0)
    held.live.set(static_cast<size_t>(key));
  held.typing_code = static_cast<unsigned>(key_code & 0xFF);
}

void kit_held_key_typed(unsigned character) {
  HeldKeys& held = kit.held_keys;
  const int code = static_cast<int>(character & 0xFF);
  // A character that no key going down typed (an input method's) holds no key.
  if (is_character_key(code) && held.typing_code != 0) {
    const int key = character_key(code);
    held.live.set(static_cast<size_t>(key));
    held.typed_by_code[held.typing_code] = static_cast<uint8_t>(key);
  }
  held.typing_code = 0;
}

void kit_held_key_up(uintptr_t key_code) {
  HeldKeys& held = kit.held_keys;
  if (int key = special_key_of_platform_code(key_code); key != 0)
    held.live.reset(static_cast<size_t>(key));
  uint8_t& typed = held.typed_by_code[key_code & 0xFF];
  if (typed != 0) {
    held.live.reset(typed);
    typed = 0;
  }
}

void kit_held_keys_let_go() {
  const HeldKeys& held = kit.held_keys;
  for (const SpecialKey& special : SPECIAL_KEYS)
    if (held.live.test(static_cast<size_t>(special.key)))
      platform::post_message(kit.graphics_window, platform::WM_KEYUP, special.platform_code, 0);
  for (unsigned code = 0; code < std::size(held.typed_by_code); ++code)
    if (held.typed_by_code[code] != 0)
      platform::post_message(kit.graphics_window, platform::WM_KEYUP, code, 0);
}

KeySet kit_held_keys_after(KeySet keys, int kind, char key) {
  const int code = static_cast<unsigned char>(key);
  if (kind == VELDO_KEY_PRESS && special_key(code) != nullptr)
    keys.set(static_cast<size_t>(code));
  else if (kind == VELDO_KEY_RELEASE && special_key(code) != nullptr)
    keys.reset(static_cast<size_t>(code));
  else if (kind == VELDO_KBD && is_character_key(code))
    keys.set(static_cast<size_t>(character_key(code)));
  return keys;
}

void kit_held_keys_settle(bool scripted) {
  HeldKeys& held = kit.held_keys;
  if (!scripted) {
    held.answered = held.live;
    return;
  }
  held.scripted = kit_held_keys_after(held.scripted, kit.pending.event_kind, kit.pending.event_key);
  if (held.scripted_line) {
    held.scripted = held.scripted_from_line;
    held.scripted_line = false;
  }
  held.answered = held.scripted;
}

} // namespace veldo

using namespace veldo;

extern "C" int kit_key_down(int code) {
  HeldKeys& held = kit.held_keys;
  held.asked = true;
  const int index = kit_held_key_index(code);
  return index != 0 && held.answered.test(static_cast<size_t>(index)) ? 1 : 0;
}
