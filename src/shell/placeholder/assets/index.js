// The page shown until the interface is built: the launcher's name, and the version the
// back end answers through the command bridge.
const ipc = (command, args = {}) =>
  fetch(`ipc://localhost/${encodeURIComponent(command)}`, { method: "POST", body: JSON.stringify(args) })
    .then(async (response) => {
      const text = await response.text();
      if (!response.ok) throw new Error(text);
      return JSON.parse(text);
    });

const root = document.getElementById("root");
const title = document.createElement("h1");
title.textContent = "Kelo Launcher";
const version = document.createElement("p");
version.id = "version";
root.append(title, version);

ipc("plugin:app|version")
  .then((v) => { version.textContent = v; })
  .catch((e) => { version.textContent = String(e.message || e); });

window.__KELO_IPC__ = { ipc };
