// vavuriv._vavuriv: the C++ interface (driver/vavuriv.hpp) for the package's Python
// layer (vavuriv/__init__.py), which turns its dictionaries into results and errors.
// Paths come as bytes (the file system's encoding) and texts go back as str, bytes
// that are not UTF-8 replaced. The interpreter lock is let go while a task runs and
// taken again for the host's callbacks; an exception a callback raises stops the
// conversion and is handed back, to be raised once the call has returned.
#include <pybind11/functional.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <vector>

#include "driver/vavuriv.hpp"

namespace py = pybind11;

namespace {

py::str text(const std::string& s) {
  PyObject* o = PyUnicode_DecodeUTF8(s.data(), static_cast<Py_ssize_t>(s.size()), "replace");
  if (o == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(o);
}

py::list texts(const std::vector<std::string>& lines) {
  py::list l;
  for (const std::string& line : lines) l.append(text(line));
  return l;
}

// The first exception that a callback raised, kept until the call returns. Touched only
// with the interpreter lock held.
struct CallbackError {
  py::object error;
  bool raised() const { return error && !error.is_none(); }
  void keep(py::error_already_set& e) {
    if (!raised()) error = e.value();
  }
};

py::dict convert(const std::vector<std::string>& fragments, const std::string& outputDir, bool join, bool complete,
                 bool anonymise, bool keepBusOrder, std::optional<bool> renumberAreas, const std::string& privateDir,
                 const std::string& nameMap, int firstBus, bool strict, int outputVersion,
                 const std::vector<int>& inputVersions, const std::vector<std::pair<std::string, int>>& dyr,
                 const std::vector<std::pair<std::string, int>>& seq, bool keepUnknownModels,
                 const std::string& numbersFrom, const std::string& namesFrom, const std::string& seedFile,
                 unsigned threads, py::object progress, py::object cancel) {
  vavuriv::ConvertOptions o;
  o.join = join;
  o.complete = complete;
  o.anonymise = anonymise;
  o.keepBusOrder = keepBusOrder;
  o.renumberAreas = renumberAreas;
  o.privateDir = privateDir;
  o.nameMap = nameMap;
  o.firstBus = firstBus;
  o.strict = strict;
  o.outputVersion = outputVersion;
  o.threads = threads;
  o.inputVersions = inputVersions;
  for (const auto& [path, fragment] : dyr) o.dyr.push_back({path, fragment});
  for (const auto& [path, fragment] : seq) o.seq.push_back({path, fragment});
  o.keepUnknownModels = keepUnknownModels;
  o.numbersFrom = numbersFrom;
  o.namesFrom = namesFrom;
  o.seedFile = seedFile;
  CallbackError failure;
  // The callbacks hold the Python objects by pointer: copying them needs no lock.
  PyObject* progressObject = progress.is_none() ? nullptr : progress.ptr();
  PyObject* cancelObject = cancel.is_none() ? nullptr : cancel.ptr();
  if (progressObject != nullptr)
    o.progress = [progressObject, &failure](int done, int total, const std::string& fragment) {
      py::gil_scoped_acquire hold;
      if (failure.raised()) return;
      try {
        const py::handle callback(progressObject);
        callback(done, total, text(fragment));
      } catch (py::error_already_set& e) {
        failure.keep(e);
      }
    };
  o.cancelled = [cancelObject, &failure]() {
    py::gil_scoped_acquire hold;
    if (failure.raised()) return true;
    try {
      // Ctrl-C in the interpreter stops the run too.
      if (PyErr_CheckSignals() != 0) throw py::error_already_set();
      if (cancelObject == nullptr) return false;
      const py::handle cancel(cancelObject);
      return cancel.attr("is_set")().cast<bool>();
    } catch (py::error_already_set& e) {
      failure.keep(e);
      return true;
    }
  };
  vavuriv::ConvertOutcome outcome;
  {
    py::gil_scoped_release let;
    outcome = vavuriv::convert(fragments, outputDir, o);
  }
  py::list table;
  for (const vavuriv::TableRow& r : outcome.table) table.append(py::make_tuple(r.fragment, r.original, r.renumbered));
  py::dict d;
  d["exit_status"] = outcome.exitStatus;
  d["error"] = text(outcome.error);
  d["cancelled"] = outcome.cancelled;
  d["busy"] = outcome.busy;
  d["summary"] = text(outcome.summaryJson);
  d["table"] = table;
  d["messages"] = texts(outcome.messages);
  d["callback_error"] = failure.raised() ? failure.error : py::none();
  return d;
}

py::dict restore(const std::string& input, const std::string& output, const std::string& table,
                 const std::string& names, const std::string& ties, const std::string& areas, int fragment,
                 const std::vector<std::string>& columns, const std::vector<std::string>& nameColumns,
                 bool addFragmentColumn, const std::string& as) {
  vavuriv::RestoreOptions o;
  o.table = table;
  o.names = names;
  o.ties = ties;
  o.areas = areas;
  o.fragment = fragment;
  o.columns = columns;
  o.nameColumns = nameColumns;
  o.addFragmentColumn = addFragmentColumn;
  o.as = as;
  vavuriv::RestoreOutcome outcome;
  {
    py::gil_scoped_release let;
    outcome = vavuriv::restore(input, output, o);
  }
  py::dict d;
  d["exit_status"] = outcome.exitStatus;
  d["error"] = text(outcome.error);
  d["numbers"] = outcome.numbers;
  d["names"] = outcome.names;
  d["area_numbers"] = outcome.areaNumbers;
  d["unknown"] = outcome.unknown;
  d["messages"] = texts(outcome.messages);
  return d;
}

py::dict opf(const std::string& casePath, const std::string& costs, std::optional<int> firstBus,
             std::optional<unsigned> seed, const std::string& output) {
  vavuriv::OpfOptions o;
  o.costs = costs;
  o.firstBus = firstBus;
  o.seed = seed;
  o.output = output;
  vavuriv::OpfOutcome outcome;
  {
    py::gil_scoped_release let;
    outcome = vavuriv::opf(casePath, o);
  }
  py::dict d;
  d["exit_status"] = outcome.exitStatus;
  d["error"] = text(outcome.error);
  d["output"] = text(outcome.output);
  d["written"] = outcome.written;
  d["renumbered"] = outcome.renumbered;
  d["templates"] = outcome.templates;
  d["generators"] = outcome.generators;
  d["from_templates"] = outcome.fromTemplates;
  d["equivalent"] = outcome.equivalent;
  d["without_template"] = outcome.withoutTemplate;
  d["bus_not_in_case"] = outcome.busNotInCase;
  d["messages"] = texts(outcome.messages);
  return d;
}

}  // namespace

PYBIND11_MODULE(_vavuriv, m) {
  m.doc() = "VAVURIV's C++ interface; use the functions of the vavuriv package";
  m.def("convert", &convert, py::arg("fragments"), py::arg("output_dir"), py::arg("join"), py::arg("complete"),
        py::arg("anonymise"), py::arg("keep_bus_order"), py::arg("renumber_areas"), py::arg("private_dir"),
        py::arg("name_map"), py::arg("first_bus"), py::arg("strict"), py::arg("output_version"),
        py::arg("input_versions"), py::arg("dyr"), py::arg("seq"), py::arg("keep_unknown_models"),
        py::arg("numbers_from"), py::arg("names_from"), py::arg("seed_file"), py::arg("threads"), py::arg("progress"),
        py::arg("cancel"));
  m.def("restore", &restore, py::arg("input"), py::arg("output"), py::arg("table"), py::arg("names"),
        py::arg("ties"), py::arg("areas"), py::arg("fragment"), py::arg("columns"), py::arg("name_columns"),
        py::arg("add_fragment_column"), py::arg("kind"));
  m.def("opf", &opf, py::arg("case"), py::arg("costs"), py::arg("first_bus"), py::arg("seed"), py::arg("output"));
}
