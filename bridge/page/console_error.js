// Writes one host diagnostic (`message`, passed as an argument) to the page's console as an error.
console.error(message);
