// Fetching the end screen's module. The page tells its reader what went wrong in plain words (the
// server's answer, a broken connection, a file that is no module) and what to do next, so each
// step has its own message.

// The program's module, fetched beside the page's script and compiled; or an error whose message
// says, for the reader, what failed and what to do about it.
export async function fetchModule() {
  const reload = 'Reload the page to try again';
  const incomplete = 'if it goes on, the folder on the server lacks endscreen.wasm beside index.html';
  let response;
  try {
    // Bytes first and then compile, so that no server needs the right type for .wasm.
    response = await fetch(new URL('endscreen.wasm', import.meta.url));
  } catch (error) {
    throw new Error(`Cannot load the program: endscreen.wasm could not be fetched (${error.message}). `
      + `Check the connection to the server. ${reload}.`);
  }
  if (!response.ok) {
    const answer = `${response.status} ${response.statusText}`.trim();
    throw new Error(`Cannot load the program: the server answered ${answer} for endscreen.wasm. `
      + `${reload}; ${incomplete}.`);
  }
  let bytes;
  try {
    bytes = await response.arrayBuffer();
  } catch (error) {
    throw new Error(`Cannot load the program: endscreen.wasm broke off while loading (${error.message}). `
      + `${reload}.`);
  }
  try {
    return await WebAssembly.compile(bytes);
  } catch (error) {
    throw new Error(`Cannot load the program: endscreen.wasm is not a valid module (${error.message}). `
      + `${reload}; if it goes on, copy the folder to the server again.`);
  }
}
