// The resource library needs one translation unit of its own; the resources themselves are
// compiled in by qt_add_resources.
namespace pagevane_resources {
int anchor = 0;
}
