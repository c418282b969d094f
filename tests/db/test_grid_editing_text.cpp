// Text beyond ASCII typed into the data grid's cells, on each widget set and
// each driver: it reaches the database whole and comes back into the editor.
#include "GridEditFixture.h"

using namespace platform;
using veltgrid::GridEditTest;

namespace {
class GridEditingText : public GridEditTest {};
} // namespace

TEST_P(GridEditingText, TextBeyondAsciiTypedIntoACellLandsInTheDatabase) {
    Start();
    Type("Čačak");
    EXPECT_EQ(EditorText(), "Čačak");
    Press(VK_DOWN);
    EXPECT_EQ(Held("SELECT name FROM city WHERE id = 1"), "Čačak");
    Press(VK_UP);
    Press(VK_F2);
    EXPECT_EQ(EditorText(), "Čačak");
    // Backspace takes the last character, not its last byte.
    Press(VK_END);
    Press(VK_BACK);
    Type("ž");
    Press(VK_RETURN);
    Press(VK_DOWN);
    EXPECT_EQ(Held("SELECT name FROM city WHERE id = 1"), "Čačaž");
    EXPECT_TRUE(Errors.empty());
}

VELT_INSTANTIATE_GRID_EDIT_SUITE(GridEditingText);
