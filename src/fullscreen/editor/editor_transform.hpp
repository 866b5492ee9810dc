#pragma once
// The editor's transform prompt (^T): a query names a text test, a line transformation or a
// function "lambda NAME: EXPR"; tests show their truth value, transformations and functions
// that give texts replace the selection (or the character under the cursor) line by line.

namespace velmora {

class Editor;

/// Runs the transform prompt; returns true (the editor keeps running).
bool action_transform(Editor& editor);

}  // namespace velmora
