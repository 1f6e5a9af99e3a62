// glibc leaks its locale search path when LOCPATH is set (the comma locale of the tests is found that
// way); the leak sanitizer is told to ignore exactly that allocation.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }
