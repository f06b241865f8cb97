// The page shown until the interface is built: the launcher's name, and the version the
// back end answers through the command bridge.
const ipc = async (command, args = {}) => {
  const response = await fetch(`ipc://localhost/${encodeURIComponent(command)}`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(args),
  });
  const answer = await response.json();
  if (answer.ok) return answer.value;
  throw answer.error;
};

const root = document.getElementById("root");
const title = document.createElement("h1");
title.textContent = "Kelo Launcher";
const version = document.createElement("p");
version.id = "version";
root.append(title, version);

ipc("plugin:app|version")
  .then((v) => { version.textContent = v; })
  .catch((e) => { version.textContent = String(e); });
