// The page around the program: its loading, the user's own .voc files put onto drive C: (chosen
// or dropped), the files the program saves offered for download, and the program's end.
"use strict";

var Module = (function () {
  var status = document.getElementById("status");
  var saved = document.getElementById("saved");
  var ending = document.getElementById("ending");
  var drive = "/c/";
  var largestFile = 16 * 1024 * 1024;  // the program reads 35,000 bytes of a file at most
  var adding = false;                  // the page itself is writing onto the drive
  var written = {};
  var links = {};

  function say(text) { status.textContent = text; }

  // A name the drive can hold: the file's own name, never a path.
  function driveName(name) {
    var base = String(name).split(/[\\/]/).pop().replace(/\0/g, "");
    return base === "" || base === "." || base === ".." ? null : base;
  }

  function addFile(file) {
    var name = driveName(file.name);
    if (name === null) return Promise.resolve("has no usable name");
    if (file.size > largestFile) return Promise.resolve(name + " is too large for the drive");
    return file.arrayBuffer().then(function (buffer) {
      adding = true;
      try {
        Module.FS.writeFile(drive + name, new Uint8Array(buffer));
      } finally {
        adding = false;
      }
      return "";
    });
  }

  function addFiles(files) {
    if (!Module.FS) return;
    var names = [];
    var problems = [];
    var all = Array.prototype.map.call(files, function (file) {
      return addFile(file).then(function (problem) {
        if (problem) problems.push(problem); else names.push(driveName(file.name));
      }, function (error) { problems.push(file.name + ": " + error.message); });
    });
    Promise.all(all).then(function () {
      var told = names.length ? "On drive C: now: " + names.join(", ") + " (Tab lists them)." : "";
      if (problems.length) told += " Not added: " + problems.join("; ") + ".";
      say(told.trim());
    });
  }

  // A file the program saved onto the drive, offered for download (the newest copy).
  function offer(path) {
    if (path.indexOf(drive) !== 0) return;
    var name = path.slice(drive.length);
    var data;
    try { data = Module.FS.readFile(path); } catch (error) { return; }
    var url = URL.createObjectURL(new Blob([data], {type: "audio/x-voc"}));
    var link = links[name];
    if (link) {
      URL.revokeObjectURL(link.href);
    } else {
      link = document.createElement("a");
      link.download = name;
      link.textContent = "Download " + name;
      links[name] = link;
      if (!saved.firstChild) saved.appendChild(document.createTextNode("Saved: "));
      saved.appendChild(link);
      saved.appendChild(document.createTextNode(" "));
    }
    link.href = url;
  }

  // The program saves into a new file and renames it over the target when all of it is there:
  // a file is offered when it got its name, or when it was written and closed and kept its name.
  // The page's file system tells nothing of its own, so its write, close and rename are watched.
  function watchDrive(fs) {
    var write = fs.write, close = fs.close, rename = fs.rename;
    fs.write = function (stream) {
      if (!adding && stream.path) written[stream.path] = true;
      return write.apply(this, arguments);
    };
    fs.close = function (stream) {
      var path = stream.path;
      var result = close.apply(this, arguments);
      if (path && written[path]) {
        delete written[path];
        setTimeout(function () { if (fs.analyzePath(path).exists) offer(path); }, 0);
      }
      return result;
    };
    fs.rename = function (from, to) {
      var result = rename.apply(this, arguments);
      delete written[from];
      setTimeout(function () { offer(to); }, 0);
      return result;
    };
  }

  // The canvas takes the room the bar leaves: when the bar grows (a saved file, the end), the
  // page lays itself out again as for a resize.
  if (window.ResizeObserver) {
    new ResizeObserver(function () { window.dispatchEvent(new Event("resize")); })
      .observe(document.getElementById("bar"));
  }

  // Browsers load a page's WebAssembly and data only over HTTP.
  if (location.protocol === "file:") {
    say("Quendrel needs a web server: run python3 -m http.server in this folder and open " +
        "http://localhost:8000/");
  }

  var chooser = document.getElementById("files");
  chooser.addEventListener("change", function () {
    addFiles(chooser.files);
    chooser.value = "";
  });
  document.addEventListener("dragover", function (event) {
    event.preventDefault();
    document.body.classList.add("dragging");
  });
  document.addEventListener("dragleave", function () {
    document.body.classList.remove("dragging");
  });
  document.addEventListener("drop", function (event) {
    event.preventDefault();
    document.body.classList.remove("dragging");
    if (event.dataTransfer) addFiles(event.dataTransfer.files);
  });

  return {
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    setStatus: function (text) {
      if (location.protocol !== "file:") say(text ? "Loading..." : "");
    },
    onRuntimeInitialized: function () {
      say("");
      watchDrive(Module.FS);
      document.getElementById("screen").focus();
    },
    onAbort: function (what) { ending.textContent = "Quendrel stopped: " + what; },
    onQuendrelEnded: function (text) {
      ending.textContent = text;
      var again = document.createElement("button");
      again.textContent = "Start again";
      again.addEventListener("click", function () { location.reload(); });
      ending.appendChild(document.createElement("br"));
      ending.appendChild(again);
    }
  };
})();
