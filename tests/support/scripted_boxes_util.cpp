// Keeps the support library non-empty of its own; helpers shared by several test areas
// are added here.
