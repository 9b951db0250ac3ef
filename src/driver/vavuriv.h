/* VAVURIV: renumbering of PSS/E version 33 RAW case fragments.
 *
 * The three functions of the shared library (vavuriv.dll, libvavuriv.so), with C
 * linkage and the C calling convention. No exception or error code leaves them: all
 * results are files, and the messages of the conversion go to standard output.
 *
 *   mainFunc               runs a whole conversion on the calling thread: reads the
 *                          `count` fragments in the order given, gives every bus a new
 *                          number from one running sequence from 10000, and writes into
 *                          `outputDir` (null or empty: the current directory)
 *                          Out_fragment_<k>_<stem>.raw for each fragment read,
 *                          Out_combo.raw and Out_global_mapper.csv.
 *   getConvertedFileCount  the number of fragments of the current or last conversion
 *                          that have been read and written; safe from any thread.
 *   cancelConversion       asks the running conversion to stop after the fragment under
 *                          way (the combined case and the table are still written); safe
 *                          from any thread. A request made before mainFunc starts is lost.
 *
 * Only one conversion may run at a time.
 */
#ifndef VAVURIV_H
#define VAVURIV_H

#if defined(_WIN32)
#define VAVURIV_CALL __cdecl
#if defined(VAVURIV_BUILDING_DLL)
#define VAVURIV_API __declspec(dllexport)
#elif defined(VAVURIV_STATIC)
#define VAVURIV_API
#else
#define VAVURIV_API __declspec(dllimport)
#endif
#else
#define VAVURIV_CALL
#define VAVURIV_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

VAVURIV_API void VAVURIV_CALL mainFunc(const char* const* fileNames, int count, const char* outputDir);
VAVURIV_API int VAVURIV_CALL getConvertedFileCount(void);
VAVURIV_API void VAVURIV_CALL cancelConversion(void);

#ifdef __cplusplus
}
#endif

#endif /* VAVURIV_H */
