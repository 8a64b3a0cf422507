#pragma once

namespace tw {

// What a key does in a list whose rows are chosen by keyboard: Return, Enter and Space choose the
// current row; the arrows, the page keys, Home and End move to a row, which is then chosen.
enum class ListKey { Choose, Move, Other };

ListKey listKeyOf(int key);

}
