#pragma once
/// How far a rename given in a sheet's tab (a block's name, a port of it)
/// reaches, as the controller decides it and the tab then makes it.

/// `Project`: every file that names it took the rename, and the tab's step
/// can't be undone alone. `Sheet`: the name is the sheet's own (another
/// file's block bears the block's name, so no caller binds to this sheet),
/// and the tab makes the rename as an edit of its own, which undoes.
enum class RenameReach { Refused, Sheet, Project };
